// SPDX-License-Identifier: GPL-3.0-or-later
// The frame window's hole grabbed through Qt's screen grab, for window
// systems without the X11 grab.
#pragma once

#include "capture/hole_window.h"
#include "capture/make_grab.h"
#include "encoder/encoder_state.h"

namespace brisklet {

class QtScreenGrab final : public FrameSource {
 public:
  explicit QtScreenGrab(HoleWindow& window) : Window(window) {}
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override;

 private:
  HoleWindow& Window;
};

// Qt's grab, which every window system has.
bool MakeQtScreenGrab(HoleWindow& window, FrameSourceMade& done);

}  // namespace brisklet
