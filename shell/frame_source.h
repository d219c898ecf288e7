// The one place that picks how the frame window's hole is grabbed.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "encoder/encoder_state.h"

class TFrameForm;

namespace brisklet {

// The window system the program runs on, as Qt names it ("xcb" for X11 and
// XWayland). Tests may point this elsewhere.
extern QString (*WindowSystemName)();

// What Stop tells the user when the grab fails during a movie.
constexpr char kCannotCaptureScreen[] = "Cannot capture the screen";

enum class GrabKind {
  X11,         // the X server's root window: a plain X11 session
  ScreenCast,  // the compositor's screen cast: XWayland on a Wayland session
  Qt,          // Qt's own screen grab: any other window system
};

// The grab for a window system (Qt's platform name) with or without a
// Wayland session around it (WAYLAND_DISPLAY), among the grabs this build has.
GrabKind ChooseGrab(const QString& platform, const QByteArray& waylandDisplay);

// The grab for the session the program runs in.
GrabKind GrabForThisSession();

// Makes the grab GrabForThisSession picks. Null where it cannot be had,
// with the message for the user in problem: the screen cast may be refused
// or missing.
std::unique_ptr<FrameSource> MakeFrameSource(TFrameForm& frame, QString* problem = nullptr);

}  // namespace brisklet
