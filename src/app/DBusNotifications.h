// SPDX-License-Identifier: GPL-3.0-or-later
// TDBusNotifications: desktop notifications through the freedesktop.org notification service on
// the session bus.
#pragma once

#include "Notifications.h"

class TDBusNotifications : public TNotifications {
 public:
  // Sends the notification without waiting for it; a session without a bus or without the
  // service shows nothing.
  void Notify(const std::string& ATitle, const std::string& AText) override;
};
