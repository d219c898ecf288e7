// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/x11_root_place.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <cstdlib>

namespace brisklet {

// Has the server translate the window's own corner (0, 0) to root coordinates, which holds however
// deeply the window is nested in others. Without Qt's X11 connection there is no one to ask, and
// the answer is none.
std::optional<QPoint> X11RootPosition(uint32_t window) {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
  if (!connection) return std::nullopt;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_generic_error_t* error = nullptr;
  // Taking the error here keeps it out of Qt's event queue; a refused request then shows as a null
  // reply.
  auto* reply = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, window, root, 0, 0), &error);
  std::free(error);
  if (!reply) return std::nullopt;
  const QPoint place(reply->dst_x, reply->dst_y);
  std::free(reply);
  return place;
}

}  // namespace brisklet
