// SPDX-License-Identifier: GPL-3.0-or-later
// The one place that picks how the frame window's hole is grabbed. A new
// grab is its own unit in capture/ with a MakeGrab, a GrabKind, one row in
// the choice (kGrabs in frame_source.cpp) and one in the choice's test.
#pragma once

#include <QByteArray>
#include <QString>

#include "capture/hole_window.h"
#include "capture/make_grab.h"

namespace brisklet {

// The window system the program runs on, as Qt names it ("xcb" for X11 and
// XWayland). Tests may point this elsewhere.
extern QString (*WindowSystemName)();

// Whether the Wayland compositor around XWayland copies its outputs for
// clients (wlr-screencopy, as wlroots compositors do). Tests may point this
// elsewhere.
extern bool (*CompositorCopiesOutputs)();

// What the status line says while the hole lies on a monitor the user did
// not share: those ticks are not recorded.
constexpr char kOutsideTheSharedScreen[] = "the frame window lies outside the shared screen";

enum class GrabKind {
  X11,         // the X server's root window: a plain X11 session
  Screencopy,  // the compositor's copy of the output under the hole: XWayland on wlroots
  ScreenCast,  // the compositor's screen cast: XWayland on any other Wayland session
  Qt,          // Qt's own screen grab: any other window system
};

// The grab for a window system (Qt's platform name) with or without a
// Wayland session around it (WAYLAND_DISPLAY), whose compositor may copy
// its outputs for clients, among the grabs this build has. copiesOutputs is
// asked only on XWayland.
GrabKind ChooseGrab(const QString& platform, const QByteArray& waylandDisplay,
                    bool (*copiesOutputs)());

// The grab for the session the program runs in.
GrabKind GrabForThisSession();

// Makes the grab GrabForThisSession picks and gives it to done, or the
// message for the user where it cannot be had (the screen cast may be
// refused or missing). The screen cast's portal answers later, from the
// message loop; every other grab is given before MakeFrameSource returns.
// Where the X11 grab cannot read the screen (colour indices), Qt's is given.
void MakeFrameSource(HoleWindow& window, FrameSourceMade done);

}  // namespace brisklet
