// SPDX-License-Identifier: GPL-3.0-or-later
// The frame window's hole copied by a wlroots compositor (sway and its
// kin) through wlr-screencopy: the program, on XWayland, also speaks
// Wayland to the compositor, which copies just the part of the output under
// the hole into the program's shared memory. xdg-output gives each output's
// place in the layout and its logical size, so any layout and scale is
// known; the portal's cast on these compositors reports neither.
#pragma once

#include <QPoint>
#include <cstdint>
#include <memory>

#include "capture/hole_window.h"
#include "capture/make_grab.h"
#include "encoder/encoder_state.h"

namespace brisklet {

// True where the session's Wayland compositor offers wlr-screencopy.
bool CompositorOffersScreencopy();

class WlrScreencopyGrab final : public FrameSource {
 public:
  // On the compositor at WAYLAND_DISPLAY; null where there is none or it
  // offers no wlr-screencopy or xdg-output.
  static std::unique_ptr<WlrScreencopyGrab> Connect(HoleWindow& window);
  ~WlrScreencopyGrab() override;
  WlrScreencopyGrab(const WlrScreencopyGrab&) = delete;
  WlrScreencopyGrab& operator=(const WlrScreencopyGrab&) = delete;

  // Raises the frame window, finds the hole afresh and copies the pixels
  // under it from the newest copy of the output it lies on (the one
  // holding its centre; pixels off that output are black). A copy of the
  // hole's place that shows the screen since its last change is used at
  // once; after a move the grab waits for the first copy of the new place.
  // Failed once the compositor has gone.
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override;

  // The hole's top-left pixel in the layout at the last grab.
  QPoint LastOrigin() const { return Origin; }
  // The copies the compositor has finished so far.
  uint64_t Copies() const;
  // Reads the compositor's answers now, as the message loop does between
  // ticks (for a caller that waits inside a tick).
  void ReadAnswers();

  struct State;

 private:
  WlrScreencopyGrab(HoleWindow& window, std::unique_ptr<State> state);

  HoleWindow& Window;
  std::unique_ptr<State> Connection;  // the Wayland connection, its outputs and the copy under way
  QPoint Origin;
};

// The screencopy grab, with the hole made transparent; the message "Cannot
// capture the screen" where the compositor does not let the program copy.
bool MakeWlrScreencopyGrab(HoleWindow& window, FrameSourceMade& done);

}  // namespace brisklet
