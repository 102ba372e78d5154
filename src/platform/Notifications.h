// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop's notification service (TNotifications): short messages shown outside the window.
#pragma once

#include <string>

// One implementation is installed for the process (the desktop's, or a recording one in tests).
class TNotifications {
 public:
  virtual ~TNotifications() = default;
  // Shows a notification with a title and a text; a desktop without the service shows nothing.
  virtual void Notify(const std::string& ATitle, const std::string& AText) = 0;
};

// Installs the process's implementation (null: none); the caller keeps it alive while installed.
void SetNotifications(TNotifications* ANotifications);
// The installed implementation; without one notifications are dropped.
TNotifications& Notifications();
