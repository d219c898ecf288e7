// SPDX-License-Identifier: GPL-3.0-or-later
// A notification on the desktop, through the freedesktop notification
// service (org.freedesktop.Notifications) on the session bus.
#pragma once

#include <QString>

namespace brisklet {

struct DesktopNotification {
  QString Summary;  // one line
  QString Body;
  bool Failure = false;  // sent as critical
};

// Sent without waiting for an answer. Without a session bus or a
// notification server nothing happens: the window has said it all already.
void SendDesktopNotification(const DesktopNotification& notification);

}  // namespace brisklet
