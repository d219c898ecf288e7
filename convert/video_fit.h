// SPDX-License-Identifier: GPL-3.0-or-later
// How a video picture is fitted into the grab: which part of it is used, where
// it lands, and the turn that sets it upright. Plain arithmetic, no FFmpeg, so
// that the geometry can be tested on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace brisklet {

enum class FitMode {
  Pad,      // the whole picture inside, black bars where the shapes differ
  Crop,     // the grab filled, the picture's edges cut off
  Stretch,  // the whole picture squeezed into the grab
};

// "pad", "crop", "stretch".
std::optional<FitMode> ParseFitMode(std::string_view text);
const char* to_string(FitMode mode);

struct PictureShape {
  int Width = 0, Height = 0;         // decoded pixels
  int AspectNum = 1, AspectDen = 1;  // sample aspect ratio: a pixel's width over its height
  int QuarterTurns = 0;              // counterclockwise turns that set the picture upright, 0..3
};

struct PixelRect {
  int Left = 0, Top = 0, Width = 0, Height = 0;
};

struct FitPlan {
  PixelRect Source;     // the part of the decoded picture that is used
  int ScaledWidth = 0;  // the used part is scaled to this size, still unturned...
  int ScaledHeight = 0;
  PixelRect Target;  // ...then turned and put here in the grab; the rest is black
};

// The plan for a picture of this shape in a grab of gridWidth by gridHeight.
FitPlan PlanFit(const PictureShape& shape, int gridWidth, int gridHeight, FitMode mode);

// Counterclockwise quarter turns for a display rotation in degrees
// (counterclockwise, as a stream's display matrix gives it), to the nearest
// quarter; 0 for a value that is no number.
int QuarterTurnsOf(double counterclockwiseDegrees);

// Writes the scaled picture (ScaledWidth by ScaledHeight, three bytes a pixel,
// `stride` bytes a row) turned by quarterTurns into plan.Target of the grab
// (gridWidth pixels a row, no padding), and makes everything outside it black.
void PlacePicture(const uint8_t* scaled, int stride, const FitPlan& plan, int quarterTurns,
                  uint8_t* grab, int gridWidth, int gridHeight);

}  // namespace brisklet
