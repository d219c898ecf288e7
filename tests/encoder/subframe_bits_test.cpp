// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "encoder_fixture.h"
#include "tests/moviefile/movie_bytes.h"

namespace brisklet {
namespace {

using test::NewState;

// The level of the rectangle.
class SubframeLevelTest : public ::testing::TestWithParam<int> {};

// The rectangle is 24 pixels wide, so a row takes 24 / 8 = 3 bytes and a subframe 3 * 10 = 30. Top
// is 6, so row 0 of the bitmap has even parity in the picture.
TEST_P(SubframeLevelTest, OneLevelGivesOneByteARow) {
  const int level = GetParam();
  auto s = NewState(96, 80);
  std::memset(s->GrayLevelIndex, level, sizeof s->GrayLevelIndex);
  s->ChangeRect = Rect{16, 6, 24, 10};
  ClearSubframeBuffers(*s);
  // One phase does not fill all four subframes (phase 0 leaves subframe 3 alone), so both must run
  // before the comparison.
  for (int phase = 0; phase < 2; ++phase) {
    s->Phase = phase;
    SetSubframeBits(*s);
  }
  for (int sub = 0; sub < 4; ++sub)
    for (int row = 0; row < 10; ++row)
      for (int x = 0; x < 3; ++x)
        ASSERT_EQ(s->Subframe[sub][row * 3 + x], test::kLevelRowBytes[level][sub][(6 + row) % 2])
            << "subframe " << sub + 1 << " row " << row;
  EXPECT_EQ(s->Subframe[0][30], 0) << "bytes past the bitmap stay zero";
}

INSTANTIATE_TEST_SUITE_P(AllLevels, SubframeLevelTest, ::testing::Range(0, 8));

TEST(SetSubframeBits, CornersLandInTheFirstAndLastBit) {
  auto s = NewState(96, 80);
  std::memset(s->GrayLevelIndex, 7, sizeof s->GrayLevelIndex);
  s->ChangeRect = Rect{8, 10, 16, 4};
  s->GrayLevelIndex[10][8] = 0;   // (left, top)
  s->GrayLevelIndex[13][23] = 0;  // (left + width - 1, top + height - 1)
  s->GrayLevelIndex[9][8] = 0;    // outside: sets nothing
  ClearSubframeBuffers(*s);
  s->Phase = 0;
  SetSubframeBits(*s);
  // A row is 16 / 8 = 2 bytes. Pixel (8, 10) is the top bit of byte 0; pixel (23, 13) is in row 3,
  // second byte, so it is bit 0 of byte 3 * 2 + 1 = 7.
  const uint8_t want[8] = {0x80, 0, 0, 0, 0, 0, 0, 0x01};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(s->Subframe[0][k], want[k]) << k;
  for (int k = 0; k < 8; ++k) EXPECT_EQ(s->Subframe[2][k], 0) << "phase 0 leaves 3 untouched";
}

}  // namespace
}  // namespace brisklet
