// SPDX-License-Identifier: GPL-3.0-or-later
// Hand-built movie files for the tests: a header, then records of chosen
// rectangles, filled with a gray level or with bytes of the test's choosing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace brisklet::test {

// The row bytes of a rectangle of one gray level: [level][subframe][row
// parity], the parity of the picture row (left is a multiple of 8, so every
// byte of a row is the same). Written out apart from the encoder's
// SubframePatternTable on purpose: it holds the encoder and the reader to the same bytes.
constexpr uint8_t kLevelRowBytes[8][4][2] = {
    {{0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}},  // 0 black
    {{0xFF, 0xFF}, {0x55, 0xAA}, {0xFF, 0xFF}, {0xAA, 0x55}},  // 1
    {{0xFF, 0xFF}, {0x55, 0xAA}, {0xAA, 0x55}, {0x55, 0xAA}},  // 2
    {{0xAA, 0x55}, {0x55, 0xAA}, {0x55, 0xAA}, {0xFF, 0xFF}},  // 3
    {{0xAA, 0x55}, {0x55, 0xAA}, {0x55, 0xAA}, {0x00, 0x00}},  // 4
    {{0x00, 0x00}, {0xAA, 0x55}, {0x55, 0xAA}, {0xAA, 0x55}},  // 5
    {{0x00, 0x00}, {0xAA, 0x55}, {0x00, 0x00}, {0x55, 0xAA}},  // 6
    {{0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}},  // 7 white
};

// The byte of subframe (0..3) at row (picture row) and byte column of the rectangle.
using SubframeFill = std::function<uint8_t(int subframe, int row, int byteColumn)>;

inline SubframeFill LevelFill(int level) {
  return [level](int k, int row, int) { return kLevelRowBytes[level][k][row % 2]; };
}

struct MovieBytes {
  std::vector<uint8_t> Bytes;
  int Width;
  int Height;

  // The header written out byte by byte on purpose, apart from the
  // program's own table of it, so that the tests check that table.
  MovieBytes(int width, int height) : Width(width), Height(height) {
    Bytes = {'B',
             'R',
             'K',
             1,
             static_cast<uint8_t>(width),
             static_cast<uint8_t>(height),
             18,
             0,
             0,
             16,
             0,
             0,
             0,
             0,
             0,
             0};
  }

  // Appends a record; subframes says how many of the four to write (2 for a
  // record cut by a killed recording).
  MovieBytes& Record(int left, int top, int width, int height, const SubframeFill& fill,
                     int subframes = 4) {
    Raw({static_cast<uint8_t>(left), static_cast<uint8_t>(top), static_cast<uint8_t>(width),
         static_cast<uint8_t>(height)});
    for (int k = 0; k < subframes; ++k) {
      for (int row = top; row < top + height; ++row) {
        for (int b = 0; b < width / 8; ++b) Bytes.push_back(fill(k, row, b));
      }
    }
    return *this;
  }
  MovieBytes& Level(int left, int top, int width, int height, int level, int subframes = 4) {
    return Record(left, top, width, height, LevelFill(level), subframes);
  }
  MovieBytes& Whole(int level) { return Level(0, 0, Width, Height, level); }
  MovieBytes& Raw(const std::vector<uint8_t>& bytes) {
    Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  std::string Text() const { return std::string(Bytes.begin(), Bytes.end()); }
};

// Eight bands of eight columns, gray levels 0 (left) to 7, over a 64 wide picture.
inline SubframeFill BandsFill() {
  return [](int k, int row, int b) { return kLevelRowBytes[b % 8][k][row % 2]; };
}

}  // namespace brisklet::test
