// SPDX-License-Identifier: GPL-3.0-or-later
// Where an X11 window lies on the X server's root window, asked of the
// server on Qt's own connection: on XWayland that is its place in the
// compositor's layout.
#pragma once

#include <QPoint>
#include <cstdint>
#include <optional>

namespace brisklet {

// The window's top-left pixel on the root window, asked afresh (a
// compositor may have moved it); none where the server cannot say.
std::optional<QPoint> X11RootPosition(uint32_t window);

}  // namespace brisklet
