// SPDX-License-Identifier: GPL-3.0-or-later
// The frame window's hole grabbed through Qt's screen grab, for window
// systems without the X11 grab.
#pragma once

#include "encoder/encoder_state.h"

class TFrameForm;

namespace brisklet {

class QtScreenGrab final : public FrameSource {
 public:
  explicit QtScreenGrab(TFrameForm& frame) : Frame(frame) {}
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override;

 private:
  TFrameForm& Frame;
};

}  // namespace brisklet
