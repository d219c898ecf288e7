// SPDX-License-Identifier: GPL-3.0-or-later
// The third part of the video input: a decoded frame scaled and fitted into
// the grab, turned upright, in the colours the video declares.
#pragma once

#include <cstdint>

#include "convert/libav.h"
#include "convert/video_fit.h"
#include "util/result.h"

namespace brisklet {

class VideoScaler {
 public:
  // A grab of gridWidth by gridHeight pixels, three bytes each (blue, green,
  // red), rows from the top; pictures turned counterclockwise by quarterTurns.
  VideoScaler(int gridWidth, int gridHeight, FitMode fit, int quarterTurns);

  // Scales frame, whose pixels are aspect wide (a pixel's width over its
  // height), into grab as fit says, black around it. The scaler is rebuilt
  // whenever the frames change size, pixel format, colours or aspect. A
  // failure says why the frame cannot be converted.
  Result<> Scale(const AVFrame& frame, AVRational aspect, uint8_t* grab);

 private:
  Result<> Prepare(const AVFrame& frame, AVRational aspect);

  int gridWidth_, gridHeight_;
  FitMode fit_;
  int quarterTurns_;
  ScalerPtr scaler_;
  // What the scaler was made for.
  int keyWidth_ = 0, keyHeight_ = 0, keyFormat_ = -1, keyColorspace_ = -1, keyRange_ = -1;
  AVRational keyAspect_ = {0, 1};
  FitPlan plan_;
  BufferPtr scaled_;  // the scaled picture, before it is turned and placed
  int scaledStride_ = 0;
  FramePtr view_;  // the part of the frame that is used
};

}  // namespace brisklet
