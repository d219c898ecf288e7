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

#ifdef BRISKLET_SCREENCOPY
bool AskCompositor() { return CompositorOffersScreencopy(); }
#else
bool AskCompositor() { return false; }
#endif

// The session as the grabs' rows ask it.
struct Session {
  bool X11 = false;                   // Qt's platform is xcb: X11, or XWayland
  bool Wayland = false;               // within a Wayland session (WAYLAND_DISPLAY)
  bool (*CopiesOutputs)() = nullptr;  // asked only of a compositor around XWayland
};

// The sessions a grab may serve; a build without some grabs leaves some unused.
[[maybe_unused]] bool OnX11Server(const Session& s) { return s.X11 && !s.Wayland; }
[[maybe_unused]] bool OnXWayland(const Session& s) { return s.X11 && s.Wayland; }
[[maybe_unused]] bool OnXWaylandThatCopies(const Session& s) {
  return OnXWayland(s) && s.CopiesOutputs();
}
bool Anywhere(const Session&) { return true; }

// A grab this build has: the sessions it serves and how it is made.
struct GrabRow {
  GrabKind Kind;
  bool (*Serves)(const Session& session);
  MakeGrab Make;
};

// The first row that serves the session is taken; a grab that cannot be
// had there after all leaves it to the next row that serves it.
constexpr GrabRow kGrabs[] = {
#ifdef BRISKLET_X11
    {GrabKind::X11, OnX11Server, MakeX11ScreenGrab},
#endif
#ifdef BRISKLET_SCREENCOPY
    // XWayland's root window shows nothing, not even X11 windows: only the
    // compositor has the picture. A wlroots compositor copies the output
    // under the hole, wherever it lies; its portal tells neither the place
    // nor the scale of what it casts.
    {GrabKind::Screencopy, OnXWaylandThatCopies, MakeWlrScreencopyGrab},
#endif
#ifdef BRISKLET_SCREENCAST
    {GrabKind::ScreenCast, OnXWayland, MakeScreenCastGrab},
#endif
    // Without X11 (a native Wayland session, the offscreen platform) only
    // Qt's grab is left; Wayland compositors give it nothing of other programs.
    {GrabKind::Qt, Anywhere, MakeQtScreenGrab},
};

Session SessionOf(const QString& platform, const QByteArray& waylandDisplay,
                  bool (*copiesOutputs)()) {
  return {platform == QLatin1String("xcb"), !waylandDisplay.isEmpty(), copiesOutputs};
}

Session ThisSession() {
  return SessionOf(WindowSystemName(), qgetenv("WAYLAND_DISPLAY"), CompositorCopiesOutputs);
}

GrabKind KindFor(const Session& session) {
  for (const GrabRow& row : kGrabs) {
    if (row.Serves(session)) return row.Kind;
  }
  return GrabKind::Qt;  // not reached: Qt's grab serves every session
}

}  // namespace

QString (*WindowSystemName)() = PlatformName;
bool (*CompositorCopiesOutputs)() = AskCompositor;

GrabKind ChooseGrab(const QString& platform, const QByteArray& waylandDisplay,
                    bool (*copiesOutputs)()) {
  return KindFor(SessionOf(platform, waylandDisplay, copiesOutputs));
}

GrabKind GrabForThisSession() { return KindFor(ThisSession()); }

void MakeFrameSource(HoleWindow& window, FrameSourceMade done) {
  const Session session = ThisSession();
  for (const GrabRow& row : kGrabs) {
    if (row.Serves(session) && row.Make(window, done)) return;
  }
}

}  // namespace brisklet
