// SPDX-License-Identifier: GPL-3.0-or-later
// The state of the movie being made, and the collaborators at the encoder's edges.
#pragma once

#include <cstddef>
#include <cstdint>

#include "moviefile/movie_format.h"
#include "moviefile/movie_writer.h"

namespace brisklet {

// A luminance plane: 106 columns by 82 rows of 32-bit values, held row by row
// and addressed [row][column], the order in which every stage of the tick walks
// the picture. Only the picture (at most 96 by 80) and the dithering's spill
// into column W and row H are ever touched; the rest is spare room.
constexpr int kPlaneColumns = 106;
constexpr int kPlaneRows = 82;
using LumaPlane = int32_t[kPlaneRows][kPlaneColumns];

constexpr int kMaxWidth = kMaxMovieWidth;
constexpr int kMaxHeight = kMaxMovieHeight;
constexpr int kCaptureBufferSize = 100000;  // holds the largest grab, three bytes a pixel
constexpr int kHistogramSize = 1024;
constexpr int kPreviewImageSize = 25000;   // holds the largest picture, three bytes a pixel
constexpr int kSubframeBufferSize = 1100;  // holds a whole subframe of the largest picture
static_assert(kMaxGrabWidth * kMaxGrabHeight * 3 <= kCaptureBufferSize);
static_assert(kMaxWidth * kMaxHeight * 3 <= kPreviewImageSize);
static_assert(kMaxWidth / 8 * kMaxHeight <= kSubframeBufferSize);
static_assert(kMaxWidth + 1 <= kPlaneColumns && kMaxHeight + 1 <= kPlaneRows,
              "the dithering spills into column W and row H");

// No other value converts to it without a cast, so the dithering never meets an unknown method.
enum DitherMethodId : int32_t { kDitherNone = 0, kDitherOrdered = 1, kDitherFloydSteinberg = 2 };

struct MovieParams {
  int32_t W = 96;          // movie width: IsAllowedMovieWidth
  int32_t H = 72;          // movie height: IsAllowedMovieHeight
  int32_t ZoomFactor = 1;  // screen pixels per movie pixel along each axis: 1 "100%", 2 "50%"
  DitherMethodId DitherMethod = kDitherFloydSteinberg;
  int32_t FrameDelayCode = 18;  // a tick lasts FrameDelayCode * 7 / 2 = 63 ms
};

// Bytes of one grab: W*z by H*z screen pixels of three bytes.
constexpr size_t CaptureBytes(const MovieParams& p) {
  return size_t(p.W) * p.ZoomFactor * p.H * p.ZoomFactor * 3;
}

// In movie pixels: left and width multiples of 8, top and height even, inside the picture.
struct Rect {
  int32_t Left = 0, Top = 0, Width = 0, Height = 0;
};

// About 288 KB: four planes of 34.8 KB, the 100 KB grab, the 25 KB preview, 20 KB of
// histogram, tables and bitmaps, and the writer's 3.8 KB half record.
// clang-format off
struct EncoderState {
  MovieParams Params;                         // fixed from BeginMovie to the next
  uint8_t CaptureBuffer[kCaptureBufferSize];  // latest grab: W*z by H*z of B G R, top row first
  int32_t LumaHistogram[kHistogramSize];      // pixels of the latest grab per raw luminance
  LumaPlane CurrentPlane;                     // latest grab, normalised to 0..1020
  LumaPlane ShownPlane;                       // the picture as the phone has been sent it
  LumaPlane DiffusionErrorPlane;              // Floyd-Steinberg error within one pass
  LumaPlane TemporalErrorPlane;               // Floyd-Steinberg term carried between ticks
  int32_t WhiteLevel = 9999;                  // adaptive white point; the first tick replaces it
  int32_t BrightnessOffset = 0;               // from the bars, once one has moved
  int32_t ContrastDivisor = 1024;             // from the bars, once one has moved
  int32_t ExposureMap[1021];                  // raw value -> normalised, for the key below
  int32_t ExposureMapKey[3] = {-1, -1, -1};   // WhiteLevel, BrightnessOffset, ContrastDivisor
  Rect ChangeRect;                            // what the current pair writes
  uint8_t GrayLevelIndex[kMaxHeight][kMaxWidth];  // level 0..7 a pixel, [row][column]
  uint8_t Subframe[4][kSubframeBufferSize];   // the pair's four bitmaps
  uint8_t PreviewImage[kPreviewImageSize];    // dithered picture: W by H, three equal bytes a pixel
  int32_t Phase = 0;                          // 0 at the first tick of a pair, 1 at the second
  int64_t PairCount = 0;                      // pairs since New or Record; 1: the whole picture
  int64_t TickCount = 0;                      // ticks since the program started, never reset
  int64_t RecordedTickCount = 0;              // ticks that saw recording requested, since New
  int64_t FileTickCount = 0;                  // RecordedTickCount when the file last took a record
  bool RecordRequested = false;               // Record pressed and not yet Pause or Stop
  bool RecordLatched = false;                 // RecordRequested as taken at the pair's first tick
  MovieWriter Writer;                         // the movie file, its counts and the record under way
};
// clang-format on
static_assert(sizeof(EncoderState) > 280000 && sizeof(EncoderState) < 290000,
              "the size said above");
static_assert(CaptureBytes({kMaxWidth, kMaxHeight, kMaxZoomFactor}) <= size_t(kCaptureBufferSize),
              "the largest grab fits");

// What a grab gave: a picture in CaptureBuffer, the end of the input (a file
// read to its end), a failure (the screen can no longer be read), or no
// picture at this tick (the hole lies on a part of the screen the grab is
// not given; the tick is skipped, nothing is written).
enum class GrabResult { Picture, End, Failed, NotShown };

// Fills CaptureBuffer with the W*z by H*z pixels to encode at this tick.
class FrameSource {
 public:
  virtual ~FrameSource() = default;
  virtual GrabResult Grab(const MovieParams& params, uint8_t* captureBuffer) = 0;
  // True for a grab that keeps the user's screen shared for as long as it
  // lives (a screen cast): the window lets go of it when a movie ends.
  virtual bool SharesTheScreen() const { return false; }
};

// Shows the preview and the status text; the window draws them, the tools may not.
class Presentation {
 public:
  virtual ~Presentation() = default;
  // PreviewImage (W by H), the picture size and ChangeRect, at every tick.
  virtual void DrawPreview(const EncoderState& state) = 0;
  // The status text ("N frames, K kbytes"), at every 16th tick and at Stop.
  virtual void ShowStatus(const char* statusText) = 0;
};

// A presentation that shows nothing.
class NoPresentation final : public Presentation {
 public:
  void DrawPreview(const EncoderState&) override {}
  void ShowStatus(const char*) override {}
};

}  // namespace brisklet
