// SPDX-License-Identifier: GPL-3.0-or-later
// Where the frame window's hole lies in a screen-cast stream. The hole's
// place comes from XWayland, in the compositor's layout (logical pixels);
// a stream shows one monitor, at its place in that layout, in frames of the
// monitor's own pixels, which differ where the monitor is scaled.
#pragma once

#include <array>
#include <cstdint>

#include "moviefile/movie_format.h"

namespace brisklet {

// The largest hole is the largest grab.
constexpr int kMaxHoleWidth = kMaxGrabWidth;
constexpr int kMaxHoleHeight = kMaxGrabHeight;

// One stream of the cast.
struct CastPlace {
  int X = 0, Y = 0, Width = 0, Height = 0;  // the monitor in the layout, logical pixels
  int PixelWidth = 0, PixelHeight = 0;      // the size of its frames
};

// The part of the hole that one stream shows, and for each of its columns
// and rows the stream pixel read for it.
struct HoleSpan {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // hole pixels [Left, Right) x [Top, Bottom)
  std::array<int, kMaxHoleWidth> Columns{};      // frame column for hole column i
  std::array<int, kMaxHoleHeight> Rows{};        // frame row for hole row j
  bool Empty() const { return Right <= Left || Bottom <= Top; }
};

// A frame of a stream, or a part of one, four bytes a pixel; Blue, Green
// and Red are the byte offsets of the colours within a pixel. A part holds
// the monitor's pixels from (Left, Top) on; a negative Stride is a picture
// stored bottom row first.
struct CastFrame {
  const uint8_t* Pixels = nullptr;
  int Width = 0, Height = 0, Stride = 0;
  int Blue = 0, Green = 1, Red = 2;
  int Left = 0, Top = 0;
};

// The hole of width by height logical pixels whose top-left pixel is at
// (holeX, holeY) in the layout, as place shows it. Each hole pixel reads
// the frame pixel under its centre, so a monitor at scale 2 gives every
// second pixel and one at scale 1 gives the frame as it is.
HoleSpan MapHole(int holeX, int holeY, int width, int height, const CastPlace& place);

// The monitor's pixels a span reads, [Left, Right) x [Top, Bottom); empty
// for an empty span.
struct PixelBox {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  bool Empty() const { return Right <= Left || Bottom <= Top; }
  bool Holds(const PixelBox& other) const {
    return other.Left >= Left && other.Top >= Top && other.Right <= Right && other.Bottom <= Bottom;
  }
};
PixelBox PixelsRead(const HoleSpan& span);

// Copies the part of the hole that frame shows (the stream at place; where
// place gives no pixel size, the frame's) into out: width by height pixels
// of blue, green and red, rows from the top. Other pixels of out, and those
// a part of a frame does not hold, stay as they are.
void CopyHole(const CastFrame& frame, CastPlace place, int holeX, int holeY, int width, int height,
              uint8_t* out);

}  // namespace brisklet
