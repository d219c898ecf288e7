#include "shell/frame_source.h"

#include <QGuiApplication>

#include "shell/qt_screen_grab.h"
#include "shell/x11_screen_grab.h"

namespace brisklet {

namespace {

QString PlatformName() { return QGuiApplication::platformName(); }

}  // namespace

QString (*WindowSystemName)() = PlatformName;

std::unique_ptr<FrameSource> MakeFrameSource(TFrameForm& frame) {
  if (WindowSystemName() == QLatin1String("xcb")) {
    if (auto grab = X11ScreenGrab::Connect(frame)) return grab;
  }
  // Without X11 (a native Wayland session, the offscreen platform) only Qt's
  // grab is left; Wayland compositors give it nothing of other programs.
  return std::make_unique<QtScreenGrab>(frame);
}

}  // namespace brisklet
