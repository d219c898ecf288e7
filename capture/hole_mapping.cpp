// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/hole_mapping.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace brisklet {

namespace {

// The frame pixel under the centre of the logical pixel `offset` pixels into
// a monitor `logical` pixels wide whose frames are `pixels` wide.
int FramePixel(int offset, int logical, int pixels) {
  // Works in half pixels so that the centre stays a whole number: with 1280 logical pixels over
  // 1920, offset 1 gives 3 * 1920 / 2560 = 2. 64 bits keep the product from overflowing.
  const int64_t p = (2 * int64_t{offset} + 1) * pixels / (2 * int64_t{logical});
  return static_cast<int>(std::min<int64_t>(p, pixels - 1));
}

}  // namespace

HoleSpan MapHole(int holeX, int holeY, int width, int height, const CastPlace& place) {
  HoleSpan span;
  width = std::clamp(width, 0, kMaxHoleWidth);
  height = std::clamp(height, 0, kMaxHoleHeight);
  // FramePixel divides by the logical size, so a place without a size must stop here.
  if (place.Width <= 0 || place.Height <= 0 || place.PixelWidth <= 0 || place.PixelHeight <= 0) {
    return span;
  }
  // Clamping both ends makes them meet when the hole misses the monitor. A hole 192 wide at 1900
  // on a monitor spanning 0 to 1920 gets Left 0 and Right 20.
  span.Left = std::clamp(place.X - holeX, 0, width);
  span.Right = std::clamp(place.X + place.Width - holeX, 0, width);
  span.Top = std::clamp(place.Y - holeY, 0, height);
  span.Bottom = std::clamp(place.Y + place.Height - holeY, 0, height);
  if (span.Empty()) return span;
  for (int i = span.Left; i < span.Right; ++i) {
    span.Columns[i] = FramePixel(holeX + i - place.X, place.Width, place.PixelWidth);
  }
  for (int j = span.Top; j < span.Bottom; ++j) {
    span.Rows[j] = FramePixel(holeY + j - place.Y, place.Height, place.PixelHeight);
  }
  return span;
}

// The last two values lie one past the last pixel read.
PixelBox PixelsRead(const HoleSpan& span) {
  if (span.Empty()) return {};
  // Columns and rows grow with the hole's, so the ends of the span are the
  // ends of the box.
  return {span.Columns[span.Left], span.Rows[span.Top], span.Columns[span.Right - 1] + 1,
          span.Rows[span.Bottom - 1] + 1};
}

// Pixels of out that the monitor or the frame does not cover keep their old contents.
void CopyHole(const CastFrame& frame, CastPlace place, int holeX, int holeY, int width, int height,
              uint8_t* out) {
  // Without a pixel size, the frame's own size stands for the whole monitor's.
  if (place.PixelWidth <= 0 || place.PixelHeight <= 0) {
    place.PixelWidth = frame.Width;
    place.PixelHeight = frame.Height;
  }
  const HoleSpan span = MapHole(holeX, holeY, width, height, place);
  if (span.Empty()) return;
  for (int y = span.Top; y < span.Bottom; ++y) {
    // Rows are counted from the monitor's top, while the frame may hold only a part starting at
    // frame.Top.
    const int frameRow = span.Rows[y] - frame.Top;
    if (frameRow < 0 || frameRow >= frame.Height) continue;
    const uint8_t* row = frame.Pixels + static_cast<ptrdiff_t>(frameRow) * frame.Stride;
    // Rows of out are packed at the caller's width, three bytes a pixel.
    uint8_t* to = out + (static_cast<size_t>(y) * width + span.Left) * 3;
    for (int x = span.Left; x < span.Right; ++x, to += 3) {
      const int frameColumn = span.Columns[x] - frame.Left;
      if (frameColumn < 0 || frameColumn >= frame.Width) continue;
      const uint8_t* p = row + frameColumn * 4;
      // Written as blue, green, red, whatever the frame's channel order.
      to[0] = p[frame.Blue];
      to[1] = p[frame.Green];
      to[2] = p[frame.Red];
    }
  }
}

}  // namespace brisklet
