// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "encoder_fixture.h"

namespace brisklet {
namespace {

using test::NewState;

int32_t Level(const EncoderState& s, int32_t j, int32_t i) {
  return s.GrayLevelIndex[i][j] * kGrayLevelStep;
}

std::unique_ptr<EncoderState> FlatPicture(int32_t W, int32_t H, DitherMethodId dither, int32_t v) {
  auto s = NewState(W, H, 1, dither);
  test::FillPlane(s->ShownPlane, W, H, [v](int, int) { return v; });
  return s;
}

TEST(DitherNone, RoundsToTheNearestLevelHalfwayUp) {
  const std::pair<int32_t, int32_t> cases[] = {{72, 0},    {73, 146},   {218, 146},  {219, 292},
                                               {948, 876}, {949, 1022}, {1020, 1022}};
  for (auto [v, level] : cases) {
    auto s = FlatPicture(40, 40, kDitherNone, v);
    DitherPicture(*s);
    EXPECT_EQ(Level(*s, 17, 23), level) << v;
  }
}

TEST(DitherOrdered, RepeatsTheMatrixEveryThreeRowsAndColumns) {
  const int32_t want510[3][3] = {{584, 584, 584}, {438, 438, 584}, {584, 438, 584}};
  const int32_t want584[3][3] = {{584, 730, 584}, {584, 584, 584}, {584, 584, 730}};
  for (auto [v, want] : {std::pair{510, &want510}, {584, &want584}}) {
    auto s = FlatPicture(48, 44, kDitherOrdered, v);
    DitherPicture(*s);
    for (int i = 0; i < 44; ++i)
      for (int j = 0; j < 48; ++j)
        ASSERT_EQ(Level(*s, j, i), (*want)[i % 3][j % 3]) << j << "," << i;
  }
  auto black = FlatPicture(40, 40, kDitherOrdered, 0);
  auto white = FlatPicture(40, 40, kDitherOrdered, 1020);
  DitherPicture(*black);
  DitherPicture(*white);
  for (int k = 0; k < 40; ++k) {
    EXPECT_EQ(Level(*black, k, 39 - k), 0);
    EXPECT_EQ(Level(*white, k, 39 - k), 1022);
  }
}

TEST(DitherFloydSteinberg, FirstPixelSharesExactly) {
  // A one-pixel view of the shares: every other pixel is exactly a level, so
  // passes no error on and leaves the first pixel's shares as they are.
  auto s = FlatPicture(40, 40, kDitherFloydSteinberg, 0);
  s->ShownPlane[0][0] = 100;
  // Right neighbour 21 above black makes it exactly 0 after -21 is added.
  s->ShownPlane[0][1] = 21;
  s->ShownPlane[1][0] = 15;
  s->ShownPlane[1][1] = 1;
  DitherPicture(*s);
  EXPECT_EQ(s->DiffusionErrorPlane[0][1], -21);
  EXPECT_EQ(s->DiffusionErrorPlane[1][1], -1);
  EXPECT_EQ(s->DiffusionErrorPlane[1][0], -15);
  EXPECT_EQ(Level(*s, 1, 0), 0);
  EXPECT_EQ(Level(*s, 0, 1), 0);
  EXPECT_EQ(Level(*s, 1, 1), 0);
}

// Pixel [0][0] gets no spatial error, so its temporal term shows alone: it
// holds black at 80 where "None" would give 146.
TEST(DitherFloydSteinberg, TemporalTermHoldsALevel) {
  auto s = FlatPicture(40, 40, kDitherFloydSteinberg, 0);
  s->ShownPlane[0][0] = 72;
  DitherPicture(*s);
  EXPECT_EQ(Level(*s, 0, 0), 0);
  EXPECT_EQ(s->TemporalErrorPlane[0][0], -28);
  s->ShownPlane[0][0] = 80;
  DitherPicture(*s);
  EXPECT_EQ(Level(*s, 0, 0), 0);
  EXPECT_EQ(s->TemporalErrorPlane[0][0], -32);
}

TEST(DitherFloydSteinberg, NegativeSumGivesIndexZero) {
  auto s = FlatPicture(40, 40, kDitherFloydSteinberg, 0);
  s->ShownPlane[0][0] = 10;
  s->TemporalErrorPlane[0][0] = -20;
  DitherPicture(*s);
  EXPECT_EQ(Level(*s, 0, 0), 0);
}

TEST(DitherFloydSteinberg, FlatPictures) {
  for (auto [W, H] : {std::pair{40, 40}, {96, 80}, {56, 44}}) {
    auto exact = FlatPicture(W, H, kDitherFloydSteinberg, 292);
    DitherPicture(*exact);
    auto half = FlatPicture(W, H, kDitherFloydSteinberg, 365);
    for (int tick = 0; tick < 3; ++tick) {
      DitherPicture(*half);
      for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
          ASSERT_EQ(Level(*exact, j, i), 292);
          ASSERT_EQ(exact->DiffusionErrorPlane[i][j], 0);
          ASSERT_EQ(Level(*half, j, i), (i + j) % 2 == 0 ? 438 : 292)
              << W << "x" << H << " tick " << tick << " at " << j << "," << i;
        }
    }
  }
}

TEST(DitherPicture, PreviewShowsEachLevelAsAGray) {
  auto s = NewState(40, 40, 1, kDitherNone);
  test::FillPlane(s->ShownPlane, 40, 40, [](int j, int) { return (j % 8) * 146; });
  DitherPicture(*s);
  const uint8_t want[8] = {0, 36, 73, 109, 146, 182, 219, 255};
  for (int j = 0; j < 8; ++j)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(s->PreviewImage[3 * (40 * 7 + j) + c], want[j]);
}

// Two pixels of 100 at the top left of a black picture, worked out by hand
// from the rules. Pixel (0,0): v 100, level 146, e -46, temporal term
// (584 - 400) / 10 = 18, shares s7 -21, s5 -15, s3 -9 (dropped at the left
// edge), s1 -1. Pixel (1,0): v 100 - 21 = 79, level 146, e -67, term
// (584 - 316) / 10 = 26, shares s7 -30, s5 -21, s3 -13, s1 -3; its s5 and s3
// are added to what pixel (0,0) left below. Everything else meets 0 or a
// negative error, which clamps to black and hands on nothing.
TEST(DitherFloydSteinberg, TwoPixelsWorkedByHand) {
  auto s = FlatPicture(40, 40, kDitherFloydSteinberg, 0);
  s->ShownPlane[0][0] = 100;
  s->ShownPlane[0][1] = 100;
  DitherPicture(*s);
  EXPECT_EQ(Level(*s, 0, 0), 146);
  EXPECT_EQ(Level(*s, 1, 0), 146);
  EXPECT_EQ(s->TemporalErrorPlane[0][0], 18);
  EXPECT_EQ(s->TemporalErrorPlane[0][1], 26);
  const struct {
    int j, i, error;
  } diffusion[] = {
      {1, 0, -21},       // s7 of (0,0)
      {2, 0, -30},       // s7 of (1,0)
      {0, 1, -15 - 13},  // s5 of (0,0), assigned, then s3 of (1,0)
      {1, 1, -1 - 21},   // s1 of (0,0), assigned, then s5 of (1,0)
      {2, 1, -3},        // s1 of (1,0)
      {0, 0, 0},         // never written
      {3, 0, 0},         // black pixels hand on nothing
      {0, 2, 0},
  };
  for (const auto& c : diffusion)
    EXPECT_EQ(s->DiffusionErrorPlane[c.i][c.j], c.error) << c.j << "," << c.i;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) {
      if (i == 0 && j < 2) continue;
      ASSERT_EQ(Level(*s, j, i), 0) << j << "," << i;
      ASSERT_EQ(s->TemporalErrorPlane[i][j], 0) << j << "," << i;
    }
}

// Over many ticks of busy pictures the temporal term stays within -47..48,
// as it must for the level table's index to stay within 0..14, and the
// diffusion never writes the top left cell.
TEST(DitherFloydSteinberg, TermsStayWithinTheirBoundsOverManyTicks) {
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (auto [W, H] : {std::pair{40, 40}, {96, 80}, {48, 44}, {88, 76}}) {
    auto s = NewState(W, H, 1, kDitherFloydSteinberg);
    for (int tick = 0; tick < 6; ++tick) {
      // Smooth areas, noise and the extremes, so that errors of every size occur.
      test::FillPlane(s->ShownPlane, W, H, [&](int j, int i) {
        const int kind = (j / 8 + i / 4 + tick) % 3;
        return kind == 0   ? (j * 11 + i * 7 + tick * 5) % 1021
               : kind == 1 ? int(next() % 1021)
                           : (next() & 1) * 1020;
      });
      DitherPicture(*s);
      ASSERT_EQ(s->DiffusionErrorPlane[0][0], 0);
      for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
          ASSERT_GE(s->TemporalErrorPlane[i][j], -47) << W << "x" << H << " " << j << "," << i;
          ASSERT_LE(s->TemporalErrorPlane[i][j], 48) << W << "x" << H << " " << j << "," << i;
        }
    }
  }
}

// Error diffusion keeps a flat picture's mean gray: the levels of the whole
// picture average to the picture's value.
TEST(DitherFloydSteinberg, FlatPictureKeepsItsMeanGray) {
  for (const int32_t v : {100, 250, 365, 500, 777, 1000}) {
    auto s = FlatPicture(96, 80, kDitherFloydSteinberg, v);
    for (int tick = 0; tick < 4; ++tick) {
      DitherPicture(*s);
      int64_t sum = 0;
      for (int i = 0; i < 80; ++i)
        for (int j = 0; j < 96; ++j) sum += Level(*s, j, i);
      EXPECT_NEAR(static_cast<double>(sum) / (96 * 80), v, 8.0) << v << " tick " << tick;
    }
  }
}

}  // namespace
}  // namespace brisklet
