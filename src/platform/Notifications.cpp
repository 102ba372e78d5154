// SPDX-License-Identifier: GPL-3.0-or-later
// The process-wide installed TNotifications and the silent stand-in used while none is installed.
#include "Notifications.h"

#include <atomic>

namespace {

class TNoNotifications : public TNotifications {
 public:
  void Notify(const std::string&, const std::string&) override {}
};

std::atomic<TNotifications*> GNotifications{nullptr};

}  // namespace

void SetNotifications(TNotifications* ANotifications) {
  GNotifications = ANotifications;
}

TNotifications& Notifications() {
  static TNoNotifications none;
  TNotifications* installed = GNotifications;
  return installed ? *installed : none;
}
