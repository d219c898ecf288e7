// SPDX-License-Identifier: GPL-3.0-or-later
// How the program's windows meet the window manager: what their title bars
// offer, places that keep them wholly on their screen, and a window the
// user minimised anyway brought back.
#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

namespace brisklet {

// What a window's frame lets the user do. None of the program's windows can be
// minimised or maximised: the frame window and the properties dialog would be
// lost (taskbars leave them out), and the others have no use for it.
enum class WindowFrameKind {
  FixedDialog,      // the main window and the properties dialog: close box and system menu
  ToolWindow,       // the frame window: a small caption with a close box
  ResizableWindow,  // the help window: close box, system menu and resizable borders
};

// Asks the window manager for that frame through the Motif hints of the X11
// window, written at every showing (where the program runs on X11). The
// window's type (normal, dialog, utility) comes from its Qt window flags.
void AskForFrame(QWidget& window, WindowFrameKind kind);

// Where a window whose outer frame is `frame` goes so that it lies wholly
// on `screen`: where it is if it fits, otherwise moved along each axis just
// far enough; a window larger than the screen starts at the screen's left or
// top edge, so that its title bar can be reached.
QPoint PlaceOnScreen(const QRect& frame, const QRect& screen);

// Moves the window's outer frame to `wanted`, or as near to it as keeps the
// window wholly on the screen at `wanted`. The window manager's frame is
// known only once the window is up, so the place is checked again then.
void PlaceOnItsScreen(QWidget& window, QPoint wanted);

// A window that the window manager minimised (the hints are only a request)
// is shown normally again.
void BringBack(QWidget& window);

}  // namespace brisklet
