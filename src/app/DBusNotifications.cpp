// SPDX-License-Identifier: GPL-3.0-or-later
// TDBusNotifications: the org.freedesktop.Notifications service on the session bus.
#include "DBusNotifications.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

#include "AppTexts.h"

namespace {

const QString cService = QStringLiteral("org.freedesktop.Notifications");
const QString cPath = QStringLiteral("/org/freedesktop/Notifications");
constexpr int cDefaultTimeout = -1;  // the server's own

}  // namespace

void TDBusNotifications::Notify(const std::string& ATitle, const std::string& AText) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr ||
      !bus.interface()->isServiceRegistered(cService).value())
    return;
  QDBusMessage call = QDBusMessage::createMethodCall(cService, cPath, cService, "Notify");
  QVariantMap hints;
  hints.insert("desktop-entry", QString::fromUtf8(DesktopEntryName));
  call << QString::fromUtf8(ApplicationTitle) << 0u << QString::fromUtf8(DesktopEntryName)
       << QString::fromStdString(ATitle) << QString::fromStdString(AText) << QStringList() << hints
       << cDefaultTimeout;
  // The reply carries only the notification's id; nothing waits for it.
  bus.call(call, QDBus::NoBlock);
}
