// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "encoder_fixture.h"

namespace brisklet {
namespace {

using test::NewState;

// Adds delta to all four pixels of the block at even (x, y) of CurrentPlane.
void ChangeBlock(EncoderState& s, int32_t x, int32_t y, int32_t delta) {
  // The same delta on all four pixels moves the block's rounded-down mean by exactly delta,
  // whatever the remainder, so the tests can reckon in block differences.
  for (int dy = 0; dy < 2; ++dy)
    for (int dx = 0; dx < 2; ++dx) s.CurrentPlane[y + dy][x + dx] += delta;
}

// Changes every block of a column band by delta each.
void ChangeColumnBand(EncoderState& s, int32_t band, int32_t delta) {
  // A band is 8 columns, or 4 blocks in each pair of rows. At H 72 that makes 4 * 36 = 144 blocks,
  // so the band sum is 144 * delta.
  for (int32_t x = 8 * band; x < 8 * band + 8; x += 2)
    for (int32_t y = 0; y < s.Params.H; y += 2) ChangeBlock(s, x, y, delta);
}

// Spreads a band sum over the band's blocks, 10 at the most each.
void GiveColumnBandSum(EncoderState& s, int32_t band, int32_t sum) {
  // Fills from the top down, the last block taking the remainder: 361 becomes 36 blocks of 10 and
  // one of 1. The band needs room for the sum, at H 72 at most 1440.
  for (int32_t y = 0; y < s.Params.H; y += 2)
    for (int32_t x = 8 * band; x < 8 * band + 8 && sum > 0; x += 2) {
      const int32_t d = sum < 10 ? sum : 10;
      ChangeBlock(s, x, y, d);
      sum -= d;
    }
}

void ExpectRect(const EncoderState& s, Rect want) {
  EXPECT_EQ(s.ChangeRect.Left, want.Left);
  EXPECT_EQ(s.ChangeRect.Top, want.Top);
  EXPECT_EQ(s.ChangeRect.Width, want.Width);
  EXPECT_EQ(s.ChangeRect.Height, want.Height);
}

// Both planes get the same values, so every block differs by 0 until a test changes CurrentPlane
// alone.
std::unique_ptr<EncoderState> StillPicture(int32_t W, int32_t H) {
  auto s = NewState(W, H);
  test::FillPlane(s->CurrentPlane, W, H, [](int j, int i) { return 300 + j + i; });
  test::FillPlane(s->ShownPlane, W, H, [](int j, int i) { return 300 + j + i; });
  return s;
}

TEST(FindChangeRect, LevelZeroTakesTheWholePictureWhatever) {
  auto s = NewState(96, 72);
  test::FillPlane(s->CurrentPlane, 96, 72, [](int j, int) { return j * 10; });
  FindChangeRect(*s, 0);
  ExpectRect(*s, {0, 0, 96, 72});
}

TEST(FindChangeRect, UnchangedPictureGivesTheBottomRightCorner) {
  for (auto [W, H] : {std::pair{96, 72}, {40, 40}, {96, 80}}) {
    auto s = StillPicture(W, H);
    FindChangeRect(*s, 1);
    // With nothing counting, the result is not empty but one band by one pair of rows, at 40 by 40
    // {32, 38, 8, 2}.
    ExpectRect(*s, {W - 8, H - 2, 8, 2});
  }
}

TEST(FindChangeRect, OneBlockCountsFromHalfTheLevel) {
  auto s = StillPicture(96, 72);
  // Half of level 1 over the band's 144 blocks is 72, which this single block just reaches; 71
  // below falls short and gives the corner.
  ChangeBlock(*s, 40, 20, 72);
  FindChangeRect(*s, 1);
  ExpectRect(*s, {40, 20, 8, 2});

  s = StillPicture(96, 72);
  ChangeBlock(*s, 40, 20, 71);
  FindChangeRect(*s, 1);
  ExpectRect(*s, {88, 70, 8, 2});
}

// Band 5 counts (800 of a threshold of 720); a neighbour widens its edge only
// when it comes more than halfway, past 360.
TEST(FindChangeRect, NeighbourBandsWidenOnlyAboveHalfTheThreshold) {
  const struct {
    const char* name;
    int32_t band4, band6;
    int32_t left, width;
  } cases[] = {
      {"left neighbour past half", 361, 0, 32, 16},
      {"left neighbour exactly half", 360, 0, 40, 8},
      {"right neighbour past half", 0, 361, 40, 16},
      {"right neighbour exactly half", 0, 360, 40, 8},
      {"both past half", 400, 400, 32, 24},
      {"left past, right exactly half", 400, 360, 32, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = StillPicture(96, 72);
    GiveColumnBandSum(*s, 5, 800);
    GiveColumnBandSum(*s, 4, c.band4);
    GiveColumnBandSum(*s, 6, c.band6);
    FindChangeRect(*s, 10);
    EXPECT_EQ(s->ChangeRect.Left, c.left);
    EXPECT_EQ(s->ChangeRect.Width, c.width);
  }
}

TEST(FindChangeRect, RowThresholdFollowsTheWidthChosen) {
  auto s = StillPicture(96, 72);
  ChangeColumnBand(*s, 5, 1);
  // The band sum of 144 just counts at level 2. Each pair of rows then sums to only 4, which is
  // enough across a width of 8.
  FindChangeRect(*s, 2);
  ExpectRect(*s, {40, 0, 8, 72});

  s = StillPicture(96, 72);
  ChangeColumnBand(*s, 0, 1);
  ChangeColumnBand(*s, 11, 1);
  // Both outer bands count, so the width is 96. A pair of rows now sums to 8, too little for 48
  // blocks, so the rows fall back to the bottom pair while the columns stay.
  FindChangeRect(*s, 2);
  ExpectRect(*s, {0, 70, 96, 2});
}

TEST(FindChangeRect, SpansEverythingBetweenTheFirstAndLastCountingBand) {
  auto s = StillPicture(96, 72);
  ChangeBlock(*s, 0, 10, 400);
  // Column 94 starts the last block of band 11, so the unchanged bands 1 to 10 lie inside the
  // result.
  ChangeBlock(*s, 94, 10, 400);
  FindChangeRect(*s, 1);
  ExpectRect(*s, {0, 10, 96, 2});
}

// Means are rounded down before they are compared: 7 / 4 against 4 / 4 is 0.
TEST(BlockDifference, RoundsEachMeanFirst) {
  auto s = NewState(40, 40);
  s->CurrentPlane[0][0] = 4;
  s->CurrentPlane[0][1] = 1;
  s->CurrentPlane[1][0] = 1;
  s->CurrentPlane[1][1] = 1;
  s->ShownPlane[0][0] = 4;
  EXPECT_EQ(BlockDifference(*s, 0, 0), 0);
  s->CurrentPlane[1][1] = 2;  // 8 / 4 = 2 against 1
  EXPECT_EQ(BlockDifference(*s, 0, 0), 1);
}

}  // namespace
}  // namespace brisklet
