// SPDX-License-Identifier: GPL-3.0-or-later
// Built in place of window_system_x11.cpp when the program is built without
// X11: Qt's platform is left to Qt, and the window system is asked nothing.
#include "shell/window_system.h"

namespace brisklet {

std::string PickPlatformAndCheckDisplay(const std::string&, const std::string&) { return {}; }

void WriteMotifHints(QWidget&, const MotifHintValues&) {}

std::optional<QMargins> StatedFrameExtents(QWidget&) { return std::nullopt; }

void LetClicksThroughHole(QWidget&, const QRect&) {}

std::optional<QPoint> NativePlace(QWidget&) { return std::nullopt; }

void AskForNativePlace(QWidget&, QPoint, QPoint) {}

}  // namespace brisklet
