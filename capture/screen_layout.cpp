// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/screen_layout.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace brisklet {

// Finds which monitor holds a point and which cast stream shows that monitor. The screen cast's
// grab passes the list made here to MonitorAt, then that monitor to StreamShowing. The list is a
// snapshot and stays empty when there is no X11 connection or the request fails, in which case no
// monitor is found.
std::vector<MonitorPlace> RandRMonitors() {
  std::vector<MonitorPlace> monitors;
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return monitors;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_generic_error_t* error = nullptr;
  xcb_randr_get_monitors_reply_t* reply =
      xcb_randr_get_monitors_reply(connection, xcb_randr_get_monitors(connection, root, 1), &error);
  std::free(error);
  if (!reply) return monitors;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(reply); it.rem;
       xcb_randr_monitor_info_next(&it)) {
    monitors.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
  }
  std::free(reply);
  return monitors;
}

std::optional<MonitorPlace> MonitorAt(const std::vector<MonitorPlace>& monitors, QPoint point) {
  for (const MonitorPlace& m : monitors) {
    // Right and bottom edges are exclusive: with monitors at 0 and 1920, each 1920 wide, x 1920
    // belongs to the second. Where monitors overlap, the first listed wins.
    if (point.x() >= m.X && point.y() >= m.Y && point.x() < m.X + m.Width &&
        point.y() < m.Y + m.Height) {
      return m;
    }
  }
  return std::nullopt;
}

std::optional<size_t> StreamShowing(const std::vector<CastPlace>& streams,
                                    const std::vector<MonitorPlace>& monitors,
                                    const MonitorPlace& monitor) {
  for (size_t i = 0; i < streams.size(); ++i) {
    const CastPlace& s = streams[i];
    if (s.X == monitor.X && s.Y == monitor.Y && s.Width == monitor.Width &&
        s.Height == monitor.Height) {
      return i;
    }
  }
  // A lone stream that has a size but failed the match above is not accepted, nor is a sizeless
  // one beside two monitors, since it could show either.
  const bool placeless = streams.size() == 1 && streams[0].Width <= 0 && streams[0].Height <= 0;
  if (placeless && monitors.size() == 1) return 0;
  return std::nullopt;
}

}  // namespace brisklet
