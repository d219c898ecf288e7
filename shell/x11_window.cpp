#include "shell/x11_window.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <vector>

namespace brisklet {

namespace {

xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

std::optional<QPoint> X11RootPosition(QWidget& window) {
  xcb_connection_t* connection = Connection();
  if (!connection) return std::nullopt;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
  xcb_generic_error_t* error = nullptr;
  auto* reply = xcb_translate_coordinates_reply(
      connection, xcb_translate_coordinates(connection, id, root, 0, 0), &error);
  std::free(error);
  if (!reply) return std::nullopt;
  const QPoint place(reply->dst_x, reply->dst_y);
  std::free(reply);
  return place;
}

void SetX11InputHole(QWidget& window, const QRect& hole) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  const QSize size = window.size() * window.devicePixelRatioF();
  // The window less the hole: the bands above and below it, and the parts
  // left and right of it.
  std::vector<xcb_rectangle_t> parts;
  const auto add = [&](int x, int y, int w, int h) {
    if (w > 0 && h > 0) {
      parts.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                       static_cast<uint16_t>(h)});
    }
  };
  add(0, 0, size.width(), hole.top());
  add(0, hole.bottom() + 1, size.width(), size.height() - hole.bottom() - 1);
  add(0, hole.top(), hole.left(), hole.height());
  add(hole.right() + 1, hole.top(), size.width() - hole.right() - 1, hole.height());
  xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                       id, 0, 0, static_cast<uint32_t>(parts.size()), parts.data());
  xcb_flush(connection);
}

}  // namespace brisklet
