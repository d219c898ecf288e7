// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/video_fit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brisklet {

std::optional<FitMode> ParseFitMode(std::string_view text) {
  if (text == "pad") return FitMode::Pad;
  if (text == "crop") return FitMode::Crop;
  if (text == "stretch") return FitMode::Stretch;
  return std::nullopt;
}

const char* to_string(FitMode mode) {
  switch (mode) {
    case FitMode::Pad:
      return "pad";
    case FitMode::Crop:
      return "crop";
    case FitMode::Stretch:
      return "stretch";
  }
  return "?";
}

namespace {

int RoundedWithin(double value, int largest) {
  return std::clamp(static_cast<int>(std::lround(value)), 1, largest);
}

// Centres a length inside a larger one; an odd spare pixel goes to the far side.
int Centred(int whole, int part) { return (whole - part) / 2; }

}  // namespace

FitPlan PlanFit(const PictureShape& shape, int gridWidth, int gridHeight, FitMode mode) {
  const bool sideways = (shape.QuarterTurns & 1) != 0;
  // Everything below is in the upright picture as a player shows it.
  const int uprightWidth = sideways ? shape.Height : shape.Width;
  const int uprightHeight = sideways ? shape.Width : shape.Height;
  const double pixelAspect = shape.AspectNum > 0 && shape.AspectDen > 0
                                 ? static_cast<double>(shape.AspectNum) / shape.AspectDen
                                 : 1.0;
  // A turned pixel is as high as it was wide.
  const double uprightPixelAspect = sideways ? 1.0 / pixelAspect : pixelAspect;
  const double pictureAspect = uprightWidth * uprightPixelAspect / uprightHeight;
  const double gridAspect = static_cast<double>(gridWidth) / gridHeight;

  PixelRect used{0, 0, uprightWidth, uprightHeight};
  PixelRect target{0, 0, gridWidth, gridHeight};
  if (mode == FitMode::Pad) {
    if (pictureAspect > gridAspect) {
      target.Height = RoundedWithin(gridWidth / pictureAspect, gridHeight);
    } else {
      target.Width = RoundedWithin(gridHeight * pictureAspect, gridWidth);
    }
    target.Left = Centred(gridWidth, target.Width);
    target.Top = Centred(gridHeight, target.Height);
  } else if (mode == FitMode::Crop) {
    if (pictureAspect > gridAspect) {
      used.Width = RoundedWithin(uprightWidth * gridAspect / pictureAspect, uprightWidth);
    } else {
      used.Height = RoundedWithin(uprightHeight * pictureAspect / gridAspect, uprightHeight);
    }
    used.Left = Centred(uprightWidth, used.Width);
    used.Top = Centred(uprightHeight, used.Height);
  }

  FitPlan plan;
  plan.Target = target;
  // Back to the decoded picture's own axes. The cut is centred, so turning it
  // only swaps which axis is cut.
  plan.Source = sideways ? PixelRect{used.Top, used.Left, used.Height, used.Width} : used;
  plan.ScaledWidth = sideways ? target.Height : target.Width;
  plan.ScaledHeight = sideways ? target.Width : target.Height;
  return plan;
}

int QuarterTurnsOf(double counterclockwiseDegrees) {
  if (!std::isfinite(counterclockwiseDegrees)) return 0;
  const long quarters = std::lround(counterclockwiseDegrees / 90.0);
  return static_cast<int>(((quarters % 4) + 4) % 4);
}

void PlacePicture(const uint8_t* scaled, int stride, const FitPlan& plan, int quarterTurns,
                  uint8_t* grab, int gridWidth, int gridHeight) {
  const size_t gridRow = static_cast<size_t>(gridWidth) * 3;
  const PixelRect& t = plan.Target;
  if (t.Width != gridWidth || t.Height != gridHeight) {
    std::memset(grab, 0, gridRow * gridHeight);
  }
  const int w = plan.ScaledWidth;
  const int h = plan.ScaledHeight;
  uint8_t* origin = grab + static_cast<size_t>(t.Top) * gridRow + static_cast<size_t>(t.Left) * 3;
  if (quarterTurns == 0) {
    for (int y = 0; y < t.Height; ++y) {
      std::memcpy(origin + y * gridRow, scaled + static_cast<size_t>(y) * stride,
                  static_cast<size_t>(t.Width) * 3);
    }
    return;
  }
  // (x, y) in the target takes scaled pixel (sx, sy); one counterclockwise
  // quarter turn brings the right column of the scaled picture to the top row.
  for (int y = 0; y < t.Height; ++y) {
    uint8_t* out = origin + y * gridRow;
    for (int x = 0; x < t.Width; ++x) {
      int sx = x, sy = y;
      if (quarterTurns == 1) {
        sx = w - 1 - y;
        sy = x;
      } else if (quarterTurns == 2) {
        sx = w - 1 - x;
        sy = h - 1 - y;
      } else {
        sx = y;
        sy = h - 1 - x;
      }
      std::memcpy(out + x * 3, scaled + static_cast<size_t>(sy) * stride + sx * 3, 3);
    }
  }
}

}  // namespace brisklet
