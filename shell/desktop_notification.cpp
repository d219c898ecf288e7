// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/desktop_notification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace brisklet {

namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kPath[] = "/org/freedesktop/Notifications";
constexpr char kInterface[] = "org.freedesktop.Notifications";
constexpr char kApplicationName[] = "Brisklet Converter";
constexpr char kIconName[] = "brisklet";  // the program's icon, installed in the theme
constexpr uchar kNormalUrgency = 1;
constexpr uchar kCriticalUrgency = 2;
constexpr int kServerDecidesTimeout = -1;

}  // namespace

void SendDesktopNotification(const DesktopNotification& notification) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
  const QVariantMap hints{
      {"desktop-entry", QStringLiteral("brisklet")},
      {"urgency", QVariant::fromValue(notification.Failure ? kCriticalUrgency : kNormalUrgency)}};
  notify << QString(kApplicationName) << uint(0) << QString(kIconName) << notification.Summary
         << notification.Body << QStringList() << hints << kServerDecidesTimeout;
  // No server: the bus answers with an error that nobody needs to read.
  bus.send(notify);
}

}  // namespace brisklet
