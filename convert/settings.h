// SPDX-License-Identifier: GPL-3.0-or-later
// What one conversion makes, and of what: the choices of the movie
// properties dialog and the bars, and for a video the part of it to use.
// The same for the command line and the window.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/events.h"
#include "convert/video_fit.h"
#include "encoder/encoder_state.h"

namespace brisklet {

struct ConvertSettings {
  std::string Input;                  // a video or raw frames; "-" for standard input
  bool Raw = false;                   // Input holds raw frames, not a video file
  std::string Output;                 // the movie file
  bool Overwrite = false;             // an existing Output may be replaced
  MovieParams Params;                 // size, zoom and dither of the movie
  int32_t Compression = 0;            // the Cth bar at the first tick: 0..128
  std::optional<int32_t> Brightness;  // the Bright bar, if moved before the first tick: 0..1024
  std::optional<int32_t> Contrast;    // the Contr bar, if moved before the first tick: 0..1024
  bool Paused = false;                // no Record before the first tick
  FitMode Fit = FitMode::Pad;         // video: how the picture fills the grab
  int64_t StartMicroseconds = 0;      // video: its time at the first tick
  int64_t DurationMicroseconds = -1;  // video: how much of it to convert; -1 up to its end
  std::string EventsFile;             // where Events came from, which the movie must not replace
  std::vector<SessionEvent> Events;   // presses and moves at given ticks, in the order applied
};

}  // namespace brisklet
