// SPDX-License-Identifier: GPL-3.0-or-later
// The frame window's own X11 work (its place, input shape and hints); it
// stays an X11 window on XWayland.
#pragma once

#include <QPoint>
#include <QRect>
#include <array>
#include <cstdint>
#include <optional>

class QWidget;

namespace brisklet {

// The window's top-left pixel on the X server's root window, asked of the
// server (a compositor may have moved it); none where it cannot say.
std::optional<QPoint> X11RootPosition(QWidget& window);

// Asks for the window's top-left pixel at rootPlace on the X server's root
// window, as the window itself (the window manager keeps its frame around it).
void MoveX11Window(QWidget& window, QPoint rootPlace);

// Makes the window take no clicks inside hole (in the window's own X
// pixels): they go to the window below. The pixels stay the window's.
void SetX11InputHole(QWidget& window, const QRect& hole);

// Writes count 32-bit values as the window's property name, of the type of
// the same name (as _MOTIF_WM_HINTS is written); nothing where there is no
// X11 window.
void SetX11Property32(QWidget& window, const char* name, const uint32_t* values, int count);

// The window's CARDINAL[4] property name (such as _NET_FRAME_EXTENTS: left,
// right, top, bottom), in the X server's pixels; none where it is not set.
std::optional<std::array<uint32_t, 4>> X11Cardinals4(QWidget& window, const char* name);

}  // namespace brisklet
