// SPDX-License-Identifier: GPL-3.0-or-later
// What the windows ask of the window system under Qt: the X server where
// the program runs on X11 (also XWayland on a Wayland session). A build
// without X11 answers with window_system_none.cpp: Qt alone places the
// windows there, and nothing here is known.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace brisklet {

// Before the application object: picks X11 unless platform (Qt's -platform)
// or QT_QPA_PLATFORM asks for another, and checks that the X display
// (display, else DISPLAY) can be reached. Returns why not, or "".
std::string PickPlatformAndCheckDisplay(const std::string& platform, const std::string& display);

// The Motif window manager hints as window managers read them from
// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
using MotifHintValues = std::array<uint32_t, 5>;
// Writes them on the window, which must have been made.
void WriteMotifHints(QWidget& window, const MotifHintValues& hints);

// The frame the window manager says it puts around the window, in the
// window system's pixels; none where it says nothing.
std::optional<QMargins> StatedFrameExtents(QWidget& window);

// Makes the window take no clicks inside hole (in the window's own pixels
// of the window system): they go to the window below. The pixels stay the
// window's.
void LetClicksThroughHole(QWidget& window, const QRect& hole);

// The window's top-left pixel on the whole screen, in the window system's
// pixels and asked of it (a window manager may have moved the window since
// Qt last heard); none where it cannot say.
std::optional<QPoint> NativePlace(QWidget& window);

// Asks for the window's top-left pixel at wanted, the window now being at
// now (both as NativePlace gives them).
void AskForNativePlace(QWidget& window, QPoint wanted, QPoint now);

}  // namespace brisklet
