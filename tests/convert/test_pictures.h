// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures for the generated test videos: each frame says which one it is, so
// a test can read back which frame a tick was given, also through a lossy codec.
#pragma once

#include <cstdint>
#include <vector>

namespace brisklet::test {

// A numbered frame is a grid of kNumberColumns by kNumberRows cells, one bit
// of the frame number each (bit 0 top left, row by row): light for 1, dark for
// 0, with a faint texture so that the picture is no trivial flat area.
constexpr int kNumberColumns = 4;
constexpr int kNumberRows = 3;
constexpr int kNumberBits = kNumberColumns * kNumberRows;

// Blue, green, red, rows from the top, no padding.
std::vector<uint8_t> NumberedPicture(int number, int width, int height);

// The number a picture of this layout carries, read at the cell centres; it
// tolerates scaling and lossy coding. -1 if a centre is neither light nor dark.
int ReadNumber(const uint8_t* bgr, int width, int height);

// Three upright bands, red, green, blue, a quarter, a half and a quarter of
// the width: what a fit mode cut off or squeezed shows in the bands' widths.
std::vector<uint8_t> BandsPicture(int width, int height);

// Gray with a red block over the top left quarter of each side: where a
// rotation took the corner; the gray tells the picture from black bars.
std::vector<uint8_t> CornerPicture(int width, int height);

// The frame numbers the ticks of a constant-rate video show, worked out from
// the times alone: frame n starts at n / fps, tick k stands at start + 63 ms x k
// and shows the last frame started by then, until the last frame has ended or
// the duration (-1: none) is over.
std::vector<int> ConstantRateTicks(int fps, int frames, int64_t startUs, int64_t durationUs);

// The colour of pixel (x, y) of a grab of kProbeGridWidth pixels a row:
// 'k' black, 'r', 'g', 'b', 'w' gray, '?' other.
constexpr int kProbeGridWidth = 192;
char ColourAt(const std::vector<uint8_t>& grab, int x, int y);

struct ColourProbe {
  int x, y;
  char colour;
};

// Where the bands of a picture twice as wide as a 192 by 160 grab's shape
// land in it (2.4 : 1 against 1.2 : 1), fitted by pad, crop and stretch.
extern const std::vector<ColourProbe> kBandsPadded, kBandsCropped, kBandsStretched;

// A 160 x 192 CornerPicture in a 192 by 160 grab, its red corner centred at
// (cornerX, cornerY): the other three corners gray, and black bars at the
// sides while the picture stands tall.
std::vector<ColourProbe> CornerProbes(int cornerX, int cornerY, bool sideBars);

}  // namespace brisklet::test
