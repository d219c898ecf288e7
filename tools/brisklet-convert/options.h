// The command line of brisklet-convert.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "encoder/encoder_state.h"
#include "convert/video_fit.h"

namespace brisklet {

struct ConvertOptions {
  bool Raw = false;   // INPUT holds raw frames, not a video file
  std::string Input;  // "-" for standard input
  std::string Output;
  MovieParams Params;                 // size, zoom and dither of the movie
  int32_t Compression = 0;            // the Cth bar: 0..128
  std::optional<int32_t> Brightness;  // the Bright bar, if it was moved: 0..1024
  std::optional<int32_t> Contrast;    // the Contr bar, if it was moved: 0..1024
  bool Paused = false;                // no Record before the first tick
  std::string EventsFile;             // a scripted session, or empty
  std::optional<FitMode> Fit;         // video: how the picture fills the movie (pad)
  std::optional<int64_t> Start;       // video: microseconds into it of the first tick
  std::optional<int64_t> Duration;    // video: microseconds of it to convert
  bool Quiet = false;                 // no progress line on a terminal
  bool Overwrite = false;             // -y
  bool Help = false;
  bool Version = false;
};

// Parses argv; on a bad command line returns false with a one-line message in error.
bool ParseConvertOptions(int argc, char** argv, ConvertOptions& options, std::string& error);

extern const char* const kConvertUsage;

}  // namespace brisklet
