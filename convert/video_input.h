// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures from a video file, read through FFmpeg's libraries: the picture of
// tick k is the frame a player shows at start + k ticks of the video's own
// time. Three parts do the work: the decoder (video_decoder.h) reads and
// decodes, the tick choice (tick_frames.h) picks each tick's frame, and the
// scaler (video_scaler.h) fits it into the grab. The first two run on a
// thread of their own a few ticks ahead, started by the first Grab, and a few
// scaling threads scale the frames chosen, so that decoding and scaling go on
// while the session encodes. The input is used from one thread (the
// session's); destroying it ends the reading thread, after the read under
// way, which on a pipe waits for its writer until StopAsked ends it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "convert/frame_input.h"
#include "convert/input_file.h"
#include "convert/tick_frames.h"
#include "convert/video_decoder.h"
#include "convert/video_fit.h"
#include "moviefile/movie_format.h"
#include "util/result.h"

namespace brisklet {

struct VideoInputOptions {
  std::string Path;             // for FFmpeg: a file, or "pipe:0" for standard input
  std::string Name;             // the input in messages; empty: Path
  int Width = kMaxGrabWidth;    // the grab in screen pixels: W x z ...
  int Height = kMaxGrabHeight;  // ... by H x z
  FitMode Fit = FitMode::Pad;
  int64_t StartMicroseconds = 0;      // video time of the first tick
  int64_t DurationMicroseconds = -1;  // ticks stop this long after the start; -1: at the end
  StopQuery StopAsked;                // true ends a read that waits; may be empty
};

// What the reading did, for the tests and the benchmark.
struct VideoInputStats : DecodeStats {
  int64_t FramesScaled = 0;  // frames some tick showed
};

class VideoFrameInput final : public FrameInput {
 public:
  struct State;
  explicit VideoFrameInput(std::unique_ptr<State> state);
  ~VideoFrameInput() override;

  // The first tick's frame was decoded at open.
  bool Probe() override;
  // The picture of the next tick, scaled and fitted into the Width x Height
  // grab, which must be the W*z by H*z of params. End after the last frame
  // has been shown for its duration, or once the ticks reach start + duration.
  GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) override;
  std::string Problem() const override;
  // From the video's duration as the file states it; -1 if it states none.
  int64_t ExpectedTicks() const override;

  // As of the tick last grabbed.
  VideoInputStats Stats() const;
  // A pipe opened for FFmpeg as "pipe:N", closed after the input.
  void KeepOpen(int handle) { pipe_.Handle = handle; }

 private:
  HandleCloser pipe_;  // before state_, so that it is closed after FFmpeg is done with it
  std::unique_ptr<State> state_;
};

// Keeps FFmpeg's own messages (a decoder's complaint about a damaged frame)
// off standard error but for fatal ones: the input reports what matters.
void QuietenLibavMessages();

// Opens the file and its best video stream, readies the decoder and decodes
// up to the first tick's frame, so that a video with nothing to show there
// fails here. A failure says why, naming the file.
Result<std::unique_ptr<VideoFrameInput>> OpenVideoInput(const VideoInputOptions& options);

}  // namespace brisklet
