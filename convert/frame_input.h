// SPDX-License-Identifier: GPL-3.0-or-later
// Where a conversion takes its pictures from: raw frames or a video file. An
// input is the session's FrameSource: each tick's Grab reads the next picture
// straight into CaptureBuffer, or says that the input has ended or failed.
#pragma once

#include <cstdint>
#include <string>

#include "encoder/encoder_state.h"

namespace brisklet {

class FrameInput : public FrameSource {
 public:
  // Waits until the first picture can be had and tells whether there is one;
  // false, with Problem() saying why, for an input without pictures or one
  // that cannot be read. The session asks before it makes the movie file, so
  // that such an input leaves no movie behind.
  virtual bool Probe() = 0;
  // One line naming the problem after GrabResult::Failed or a false Probe, or
  // a remark worth printing at the end (frames skipped); empty if none.
  virtual std::string Problem() const = 0;
  // How many ticks the input will give, or -1 if it cannot tell.
  virtual int64_t ExpectedTicks() const { return -1; }
};

}  // namespace brisklet
