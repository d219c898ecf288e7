// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/frame_source.h"

#include <QGuiApplication>

#include "capture/qt_screen_grab.h"
#ifdef BRISKLET_X11
#include "capture/x11_screen_grab.h"
#endif
#ifdef BRISKLET_SCREENCAST
#include "capture/screencast_grab.h"
#endif
#ifdef BRISKLET_SCREENCOPY
#include "capture/wlr_screencopy_grab.h"
#endif

namespace brisklet {

namespace {

QString PlatformName() { return QGuiApplication::platformName(); }

#ifdef BRISKLET_X11
constexpr bool kHasX11 = true;
#else
constexpr bool kHasX11 = false;
#endif
#ifdef BRISKLET_SCREENCAST
constexpr bool kHasScreenCast = true;
#else
constexpr bool kHasScreenCast = false;
#endif
#ifdef BRISKLET_SCREENCOPY
constexpr bool kHasScreencopy = true;
bool AskCompositor() { return CompositorOffersScreencopy(); }
#else
constexpr bool kHasScreencopy = false;
bool AskCompositor() { return false; }
#endif

}  // namespace

QString (*WindowSystemName)() = PlatformName;
bool (*CompositorCopiesOutputs)() = AskCompositor;

GrabKind ChooseGrab(const QString& platform, const QByteArray& waylandDisplay,
                    bool (*copiesOutputs)()) {
  if (platform != QLatin1String("xcb")) return GrabKind::Qt;
  if (waylandDisplay.isEmpty()) return kHasX11 ? GrabKind::X11 : GrabKind::Qt;
  // XWayland's root window shows nothing, not even X11 windows: only the
  // compositor has the picture. A wlroots compositor copies the output under
  // the hole, wherever it lies; its portal tells neither the place nor the
  // scale of what it casts.
  if (kHasScreencopy && copiesOutputs()) return GrabKind::Screencopy;
  return kHasScreenCast ? GrabKind::ScreenCast : GrabKind::Qt;
}

GrabKind GrabForThisSession() {
  return ChooseGrab(WindowSystemName(), qgetenv("WAYLAND_DISPLAY"), CompositorCopiesOutputs);
}

void MakeFrameSource(HoleWindow& window, FrameSourceMade done) {
  switch (GrabForThisSession()) {
    case GrabKind::X11:
#ifdef BRISKLET_X11
      if (auto grab = X11ScreenGrab::Connect(window)) {
        done(std::unique_ptr<FrameSource>(std::move(grab)));
        return;
      }
#endif
      break;
    case GrabKind::Screencopy:
#ifdef BRISKLET_SCREENCOPY
      // As for the cast, the compositor's picture shows through transparent pixels only.
      window.UseTransparentHole();
      if (auto grab = WlrScreencopyGrab::Connect(window)) {
        done(std::unique_ptr<FrameSource>(std::move(grab)));
      } else {
        done(Failure{kCannotCaptureScreen});
      }
      return;
#endif
      break;
    case GrabKind::ScreenCast:
#ifdef BRISKLET_SCREENCAST
      // The compositor sees through the hole only where its pixels are
      // transparent; a cut-out window is black in its picture.
      window.UseTransparentHole();
      ScreenCastGrab::Open(window,
                           [done = std::move(done)](Result<std::unique_ptr<ScreenCastGrab>> grab) {
                             if (grab) {
                               done(std::unique_ptr<FrameSource>(std::move(*grab)));
                             } else {
                               done(Failure{grab.Error()});
                             }
                           });
      return;
#endif
      break;
    case GrabKind::Qt:
      break;
  }
  // Without X11 (a native Wayland session, the offscreen platform) only Qt's
  // grab is left; Wayland compositors give it nothing of other programs.
  done(std::unique_ptr<FrameSource>(std::make_unique<QtScreenGrab>(window)));
}

}  // namespace brisklet
