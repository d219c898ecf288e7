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

}  // namespace
}  // namespace brisklet

namespace brisklet {
namespace {

// The error diffusion step by step as the phone's movies define it, one pixel
// after another: a second copy kept apart on purpose, so that a change to the
// encoder's pass (a faster form, a slip) is held to it.
struct ReferencePlanes {
  int32_t diffusion[kPlaneRows][kPlaneColumns] = {};
  int32_t temporal[kPlaneRows][kPlaneColumns] = {};
  uint8_t level[kMaxHeight][kMaxWidth] = {};
};

void ReferenceFloydSteinberg(const LumaPlane& shown, int W, int H, ReferencePlanes& p) {
  for (int i = 0; i < H; ++i)
    for (int j = 0; j < W; ++j) {
      int32_t v = shown[i][j] + p.diffusion[i][j];
      v = v < 0 ? 0 : v > 1020 ? 1020 : v;
      const int32_t L = LevelTable[(v + p.temporal[i][j]) / 73];
      p.level[i][j] = uint8_t(L / 146);
      const int32_t e = v - L;
      p.temporal[i][j] = (4 * L - 4 * v) / 10;
      const int32_t s7 = (7 * e) >> 4, s5 = (5 * e) >> 4, s3 = (3 * e) >> 4;
      const int32_t s1 = e - s7 - s5 - s3;
      if (i == 0) p.diffusion[i][j + 1] = 0;
      p.diffusion[i][j + 1] += s7;
      p.diffusion[i + 1][j + 1] = s1;
      if (j == 0) {
        p.diffusion[i + 1][j] = s5;
      } else {
        p.diffusion[i + 1][j] += s5;
        p.diffusion[i + 1][j - 1] += s3;
      }
    }
}

TEST(DitherFloydSteinberg, MatchesThePixelByPixelRuleOverManyTicks) {
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  for (auto [W, H] : {std::pair{40, 40}, {96, 80}, {48, 44}, {88, 76}}) {
    auto s = NewState(W, H, 1, kDitherFloydSteinberg);
    auto ref = std::make_unique<ReferencePlanes>();
    for (int tick = 0; tick < 6; ++tick) {
      // Smooth areas, noise and the extremes, so that errors of every size occur.
      test::FillPlane(s->ShownPlane, W, H, [&](int j, int i) {
        const int kind = (j / 8 + i / 4 + tick) % 3;
        return kind == 0   ? (j * 11 + i * 7 + tick * 5) % 1021
               : kind == 1 ? int(next() % 1021)
                           : (next() & 1) * 1020;
      });
      DitherPicture(*s);
      ReferenceFloydSteinberg(s->ShownPlane, W, H, *ref);
      for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
          ASSERT_EQ(s->GrayLevelIndex[i][j], ref->level[i][j])
              << W << "x" << H << " " << j << "," << i;
          ASSERT_EQ(s->TemporalErrorPlane[i][j], ref->temporal[i][j]) << j << "," << i;
        }
      for (int i = 0; i <= H; ++i)
        for (int j = 0; j <= W; ++j)
          ASSERT_EQ(s->DiffusionErrorPlane[i][j], ref->diffusion[i][j]) << j << "," << i;
    }
  }
}

}  // namespace
}  // namespace brisklet
