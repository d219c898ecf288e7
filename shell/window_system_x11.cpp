// SPDX-License-Identifier: GPL-3.0-or-later
// The windows on the X server: the calls of x11_window.h, and sway's own
// commands where sway places the X11 windows.
#include <xcb/xcb.h>

#include <QByteArray>
#include <QWidget>
#include <QtGlobal>

#include "shell/sway_ipc.h"
#include "shell/window_system.h"
#include "shell/x11_window.h"

namespace brisklet {

namespace {

constexpr char kNeedsX11[] =
    "Brisklet Converter needs an X11 session, or XWayland on a Wayland session";

}  // namespace

std::string PickPlatformAndCheckDisplay(const std::string& platform, const std::string& display) {
  if (!platform.empty()) {
    if (platform.rfind("xcb", 0) != 0) return {};
  } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    // Also on a Wayland session, through XWayland: the frame window must know
    // its place on the screen to find the hole in the compositor's picture,
    // and only an X11 window does; a Wayland window is never told its place.
    qputenv("QT_QPA_PLATFORM", "xcb");
  }
  if (platform.empty() && !qgetenv("QT_QPA_PLATFORM").startsWith("xcb")) return {};
  // Qt would abort without a display; say plainly what is missing instead.
  const QByteArray name = display.empty() ? qgetenv("DISPLAY") : QByteArray::fromStdString(display);
  if (name.isEmpty()) return std::string("no X display (DISPLAY is not set); ") + kNeedsX11;
  xcb_connection_t* connection = xcb_connect(name.constData(), nullptr);
  const bool reached = xcb_connection_has_error(connection) == 0;
  xcb_disconnect(connection);
  if (!reached) return "cannot open the X display \"" + name.toStdString() + "\"; " + kNeedsX11;
  return {};
}

void WriteMotifHints(QWidget& window, const MotifHintValues& hints) {
  SetX11Property32(window, "_MOTIF_WM_HINTS", hints.data(), static_cast<int>(hints.size()));
}

std::optional<QMargins> StatedFrameExtents(QWidget& window) {
  const auto v = X11Cardinals4(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
  if (!v) return std::nullopt;
  const auto side = [](uint32_t pixels) { return static_cast<int>(pixels); };
  return QMargins(side((*v)[0]), side((*v)[2]), side((*v)[1]), side((*v)[3]));
}

void LetClicksThroughHole(QWidget& window, const QRect& hole) { SetX11InputHole(window, hole); }

std::optional<QPoint> NativePlace(QWidget& window) { return X11RootPosition(window); }

void AskForNativePlace(QWidget& window, QPoint wanted, QPoint now) {
  // sway takes the window's own request as one to centre it: only its
  // commands move it. Elsewhere the request also gives the exact pixel
  // that Qt's logical one may miss on a scaled desktop.
  if (OnSway()) {
    SwayMoveX11Window(static_cast<uint32_t>(window.winId()), wanted - now);
  } else {
    MoveX11Window(window, wanted);
  }
}

}  // namespace brisklet
