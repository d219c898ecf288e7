// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/x11_window.h"

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "capture/x11_root_place.h"

namespace brisklet {

namespace {

// Null without an application object or when Qt runs on another platform than X11; callers return
// early then. The connection is Qt's own, so it must not be closed here.
xcb_connection_t* Connection() {
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  return x11 ? x11->connection() : nullptr;
}

}  // namespace

std::optional<QPoint> X11RootPosition(QWidget& window) {
  return X11RootPosition(static_cast<uint32_t>(window.winId()));
}

void MoveX11Window(QWidget& window, QPoint rootPlace) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const int32_t place[] = {rootPlace.x(), rootPlace.y()};
  xcb_configure_window(connection, static_cast<xcb_window_t>(window.winId()),
                       XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
  // xcb only buffers requests; without the flush the move could wait there until something else
  // sends it.
  xcb_flush(connection);
}

void SetX11InputHole(QWidget& window, const QRect& hole) {
  xcb_connection_t* connection = Connection();
  if (!connection) return;
  const auto id = static_cast<xcb_window_t>(window.winId());
  // Qt's size is logical while hole is in X pixels: 200x100 at ratio 1.5 becomes 300x150.
  const QSize size = window.size() * window.devicePixelRatioF();
  // The window less the hole: the bands above and below it, and the parts
  // left and right of it.
  std::vector<xcb_rectangle_t> parts;
  const auto add = [&](int x, int y, int w, int h) {
    // An empty or negative band, from a hole touching or crossing an edge, is dropped; a negative
    // size would wrap to a huge uint16_t.
    if (w > 0 && h > 0) {
      parts.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<uint16_t>(w),
                       static_cast<uint16_t>(h)});
    }
  };
  add(0, 0, size.width(), hole.top());
  // QRect's bottom() and right() are the last pixels inside, hence the + 1. In a 300x200 window, a
  // hole at 50,40 of 100x60 has bottom() 99, so this band starts at row 100 and is 100 high.
  add(0, hole.bottom() + 1, size.width(), size.height() - hole.bottom() - 1);
  add(0, hole.top(), hole.left(), hole.height());
  add(hole.right() + 1, hole.top(), size.width() - hole.right() - 1, hole.height());
  // SET replaces the earlier input region, so repeated calls do not add up. UNSORTED because the
  // side parts come after the band below them.
  xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED,
                       id, 0, 0, static_cast<uint32_t>(parts.size()), parts.data());
  xcb_flush(connection);
}

namespace {

// Waits for the server's answer, and creates the atom if the name is new. The reply is malloc'ed,
// so it is freed here.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  std::free(reply);
  return atom;
}

}  // namespace

void SetX11Property32(QWidget& window, const char* name, const uint32_t* values, int count) {
  xcb_connection_t* c = Connection();
  // Checked before winId(), which would otherwise create the native window.
  if (!c || !window.windowHandle()) return;
  const xcb_atom_t atom = Atom(c, name);
  if (atom == XCB_ATOM_NONE) return;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window.winId()), atom,
                      atom, 32, static_cast<uint32_t>(count), values);
}

std::optional<std::array<uint32_t, 4>> X11Cardinals4(QWidget& window, const char* name) {
  xcb_connection_t* c = Connection();
  if (!c || !window.windowHandle()) return std::nullopt;
  const xcb_atom_t atom = Atom(c, name);
  if (atom == XCB_ATOM_NONE) return std::nullopt;
  xcb_get_property_reply_t* reply =
      xcb_get_property_reply(c,
                             xcb_get_property(c, 0, static_cast<xcb_window_t>(window.winId()), atom,
                                              XCB_ATOM_CARDINAL, 0, 4),
                             nullptr);
  std::optional<std::array<uint32_t, 4>> values;
  // A missing property has format 0, and one of another type comes without a value; both yield
  // none.
  if (reply && reply->format == 32 && xcb_get_property_value_length(reply) == 16) {
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply));
    values = std::array<uint32_t, 4>{v[0], v[1], v[2], v[3]};
  }
  std::free(reply);
  return values;
}

}  // namespace brisklet
