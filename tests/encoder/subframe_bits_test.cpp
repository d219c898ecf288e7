#include <gtest/gtest.h>

#include "encoder_fixture.h"

namespace brisklet {
namespace {

using testing::NewState;

// Row bytes of a rectangle filled with one level, by subframe and by the
// parity of the picture row (even, odd).
struct LevelRows {
  int level;
  uint8_t rows[4][2];
};

const LevelRows kLevelRows[] = {
    {0, {{0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}, {0xFF, 0xFF}}},
    {1, {{0xFF, 0xFF}, {0x55, 0xAA}, {0xFF, 0xFF}, {0xAA, 0x55}}},
    {2, {{0xFF, 0xFF}, {0x55, 0xAA}, {0xAA, 0x55}, {0x55, 0xAA}}},
    {3, {{0xAA, 0x55}, {0x55, 0xAA}, {0x55, 0xAA}, {0xFF, 0xFF}}},
    {4, {{0xAA, 0x55}, {0x55, 0xAA}, {0x55, 0xAA}, {0x00, 0x00}}},
    {5, {{0x00, 0x00}, {0xAA, 0x55}, {0x55, 0xAA}, {0xAA, 0x55}}},
    {6, {{0x00, 0x00}, {0xAA, 0x55}, {0x00, 0x00}, {0x55, 0xAA}}},
    {7, {{0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}}},
};

class SubframeLevelTest : public ::testing::TestWithParam<LevelRows> {};

TEST_P(SubframeLevelTest, OneLevelGivesOneByteARow) {
  const LevelRows c = GetParam();
  auto s = NewState(96, 80);
  std::memset(s->GrayLevelIndex, c.level, sizeof s->GrayLevelIndex);
  s->ChangeRect = Rect{16, 6, 24, 10};
  ClearSubframeBuffers(*s);
  for (int phase = 0; phase < 2; ++phase) {
    s->Phase = phase;
    SetSubframeBits(*s);
  }
  for (int sub = 0; sub < 4; ++sub)
    for (int row = 0; row < 10; ++row)
      for (int x = 0; x < 3; ++x)
        ASSERT_EQ(s->Subframe[sub][row * 3 + x], c.rows[sub][(6 + row) % 2])
            << "subframe " << sub + 1 << " row " << row;
  EXPECT_EQ(s->Subframe[0][30], 0) << "bytes past the bitmap stay zero";
}

INSTANTIATE_TEST_SUITE_P(AllLevels, SubframeLevelTest, ::testing::ValuesIn(kLevelRows));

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
  const uint8_t want[8] = {0x80, 0, 0, 0, 0, 0, 0, 0x01};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(s->Subframe[0][k], want[k]) << k;
  for (int k = 0; k < 8; ++k) EXPECT_EQ(s->Subframe[2][k], 0) << "phase 0 leaves 3 untouched";
}

}  // namespace
}  // namespace brisklet
