// What the screen-cast grab needs from X11 about the frame window, which
// stays an X11 window on XWayland.
#pragma once

#include <QPoint>
#include <QRect>
#include <optional>

class QWidget;

namespace brisklet {

// The window's top-left pixel on the X server's root window, asked of the
// server (a compositor may have moved it); none where it cannot say.
std::optional<QPoint> X11RootPosition(QWidget& window);

// Makes the window take no clicks inside hole (in the window's own X
// pixels): they go to the window below. The pixels stay the window's.
void SetX11InputHole(QWidget& window, const QRect& hole);

}  // namespace brisklet
