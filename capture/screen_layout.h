// SPDX-License-Identifier: GPL-3.0-or-later
// The layout of the monitors in the X11 coordinates the frame window lives
// in, as XWayland's RandR monitors give it (logical pixels, also on a
// scaled monitor), and which stream of a screen cast shows which monitor.
#pragma once

#include <QPoint>
#include <optional>
#include <vector>

#include "capture/hole_mapping.h"

namespace brisklet {

struct MonitorPlace {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const MonitorPlace&) const = default;
};

// RandR's monitors on Qt's X11 connection; none where it has none.
std::vector<MonitorPlace> RandRMonitors();

// The monitor holding point, or none.
std::optional<MonitorPlace> MonitorAt(const std::vector<MonitorPlace>& monitors, QPoint point);

// The stream that shows monitor: the one the portal places at the
// monitor's place with its size. Where no stream has a place, one stream
// of the only monitor shows it. None where the cast does not carry the
// monitor, or the portal's places do not say which stream does (the wlroots
// portal puts every stream at 0,0 with its size in pixels).
std::optional<size_t> StreamShowing(const std::vector<CastPlace>& streams,
                                    const std::vector<MonitorPlace>& monitors,
                                    const MonitorPlace& monitor);

}  // namespace brisklet
