// SPDX-License-Identifier: GPL-3.0-or-later
// sway's own command socket (the i3 IPC protocol at $SWAYSOCK). sway puts
// every X11 window it maps where it likes (floating ones at the middle of
// the output) and takes an X11 window's own moves as requests to centre
// it, so on sway only its commands place the frame window.
#pragma once

#include <QPoint>
#include <cstdint>

namespace brisklet {

// Whether the program runs on sway: $SWAYSOCK names sway's socket.
bool OnSway();

// Moves the floating window whose X11 window is window by shift (layout
// pixels, the same as XWayland's); false if sway did not do it (no such
// window yet, or no sway).
bool SwayMoveX11Window(uint32_t window, QPoint shift);

}  // namespace brisklet
