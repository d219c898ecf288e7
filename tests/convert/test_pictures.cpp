// SPDX-License-Identifier: GPL-3.0-or-later
#include "test_pictures.h"

#include <cstddef>
#include <cstdlib>

namespace brisklet::test {
namespace {

// Paints BGR pictures pixel by pixel and works out what a test should find in them later. A frame
// number becomes a grid of light and dark cells, which ReadNumber samples at their centres, so
// both must agree on grid and levels. The other pictures hold plain colours that ColourAt turns
// into letters, to compare with the probes.
void SetPixel(std::vector<uint8_t>& picture, int width, int x, int y, uint8_t b, uint8_t g,
              uint8_t r) {
  const size_t at = (static_cast<size_t>(y) * width + x) * 3;
  picture[at] = b;
  picture[at + 1] = g;
  picture[at + 2] = r;
}

// Rounds down, so at width 192 with 4 columns x = 47 falls in cell 0 and x = 48 in cell 1.
int CellOf(int position, int size, int cells) { return position * cells / size; }

}  // namespace

std::vector<uint8_t> NumberedPicture(int number, int width, int height) {
  std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int bit =
          CellOf(y, height, kNumberRows) * kNumberColumns + CellOf(x, width, kNumberColumns);
      // Adds 0 to 15: dark cells span 16 to 31 and light ones 224 to 239, well clear of
      // ReadNumber's limits, 96 and 160.
      const int texture = (x * 3 + y * 5 + number) & 15;
      const auto level = static_cast<uint8_t>(((number >> bit) & 1) ? 224 + texture : 16 + texture);
      SetPixel(picture, width, x, y, level, level, level);
    }
  }
  return picture;
}

int ReadNumber(const uint8_t* bgr, int width, int height) {
  int number = 0;
  for (int bit = 0; bit < kNumberBits; ++bit) {
    // An odd number of half cells is a centre: bit 5 at width 192 is in column 1, so x = 3 * 192 /
    // 8 = 72.
    const int x = (2 * (bit % kNumberColumns) + 1) * width / (2 * kNumberColumns);
    const int y = (2 * (bit / kNumberColumns) + 1) * height / (2 * kNumberRows);
    const uint8_t green = bgr[(static_cast<size_t>(y) * width + x) * 3 + 1];
    if (green > 160) {
      number |= 1 << bit;
    } else if (green > 96) {
      return -1;
    }
  }
  return number;
}

std::vector<uint8_t> BandsPicture(int width, int height) {
  std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (x < width / 4) {
        SetPixel(picture, width, x, y, 0, 0, 255);
      } else if (x < width - width / 4) {
        SetPixel(picture, width, x, y, 0, 255, 0);
      } else {
        SetPixel(picture, width, x, y, 255, 0, 0);
      }
    }
  }
  return picture;
}

std::vector<uint8_t> CornerPicture(int width, int height) {
  std::vector<uint8_t> picture(static_cast<size_t>(width) * height * 3, 128);
  for (int y = 0; y < height / 4; ++y) {
    for (int x = 0; x < width / 4; ++x) SetPixel(picture, width, x, y, 0, 0, 255);
  }
  return picture;
}

std::vector<int> ConstantRateTicks(int fps, int frames, int64_t startUs, int64_t durationUs) {
  constexpr int64_t kTickUs = 63000;  // written out on purpose: the oracle shares no code it checks
  std::vector<int> numbers;
  for (int64_t k = 0;; ++k) {
    const int64_t t = startUs + k * kTickUs;
    if (durationUs >= 0 && k * kTickUs >= durationUs) break;
    // Compares products, so no rounding moves the end: for 10 frames at 25 fps, tick 6 gives
    // 9450000 and goes on, tick 7 gives 11025000 and stops. Without a duration, only this ends the
    // loop.
    if (t * fps >= int64_t{frames} * 1000000) break;
    numbers.push_back(static_cast<int>(t * fps / 1000000));
  }
  return numbers;
}

char ColourAt(const std::vector<uint8_t>& grab, int x, int y) {
  const uint8_t* p = &grab[(static_cast<size_t>(y) * kProbeGridWidth + x) * 3];
  const int b = p[0], g = p[1], r = p[2];
  if (r < 40 && g < 40 && b < 40) return 'k';
  if (r > 180 && g < 90 && b < 90) return 'r';
  if (g > 180 && r < 90 && b < 90) return 'g';
  if (b > 180 && r < 90 && g < 90) return 'b';
  if (std::abs(r - 128) < 30 && std::abs(g - 128) < 30 && std::abs(b - 128) < 30) return 'w';
  return '?';
}

// Padded, the picture fills rows 40 to 119 and its bands meet at x = 48 and 144; the probes stand
// just off these edges.
const std::vector<ColourProbe> kBandsPadded = {
    {96, 2, 'k'},  {96, 37, 'k'}, {96, 42, 'g'}, {96, 117, 'g'}, {96, 122, 'k'}, {96, 157, 'k'},
    {20, 80, 'r'}, {45, 80, 'r'}, {51, 80, 'g'}, {140, 80, 'g'}, {147, 80, 'b'}, {189, 80, 'b'}};
// Cropping cuts 96 of 384 scaled columns from each side, exactly the red and blue bands.
const std::vector<ColourProbe> kBandsCropped = {
    {1, 1, 'g'}, {190, 1, 'g'}, {1, 158, 'g'}, {190, 158, 'g'}, {96, 80, 'g'}};
const std::vector<ColourProbe> kBandsStretched = {{20, 1, 'r'},    {45, 158, 'r'}, {51, 1, 'g'},
                                                  {140, 158, 'g'}, {147, 1, 'b'},  {190, 80, 'b'},
                                                  {96, 158, 'g'},  {20, 80, 'r'}};

std::vector<ColourProbe> CornerProbes(int cornerX, int cornerY, bool sideBars) {
  constexpr int kWidth = 192, kHeight = 160;
  // Upright, the picture shrinks to about 133 columns, leaving bars of about 29 that hold x = 3
  // and 188.
  const char side = sideBars ? 'k' : 'w';
  return {{cornerX, cornerY, 'r'},
          {kWidth - 1 - cornerX, cornerY, 'w'},
          {cornerX, kHeight - 1 - cornerY, 'w'},
          {kWidth - 1 - cornerX, kHeight - 1 - cornerY, 'w'},
          {3, 80, side},
          {188, 80, side}};
}

}  // namespace brisklet::test
