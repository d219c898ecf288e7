// SPDX-License-Identifier: GPL-3.0-or-later
// Where a video picture lands in the grab: the fit modes, the sample aspect
// ratio and the display rotation.
#include "convert/video_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace brisklet {
namespace {

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

struct PlanCase {
  const char* name;
  PictureShape shape;
  FitMode mode;
  PixelRect source;
  int scaledWidth, scaledHeight;
  PixelRect target;
};

std::ostream& operator<<(std::ostream& out, const PlanCase& c) { return out << c.name; }

class PlanFitTest : public testing::TestWithParam<PlanCase> {};

TEST_P(PlanFitTest, UsesAndPlacesThePicture) {
  const PlanCase& c = GetParam();
  const FitPlan plan = PlanFit(c.shape, 192, 160, c.mode);
  EXPECT_EQ(plan.Source.Left, c.source.Left);
  EXPECT_EQ(plan.Source.Top, c.source.Top);
  EXPECT_EQ(plan.Source.Width, c.source.Width);
  EXPECT_EQ(plan.Source.Height, c.source.Height);
  EXPECT_EQ(plan.ScaledWidth, c.scaledWidth);
  EXPECT_EQ(plan.ScaledHeight, c.scaledHeight);
  EXPECT_EQ(plan.Target.Left, c.target.Left);
  EXPECT_EQ(plan.Target.Top, c.target.Top);
  EXPECT_EQ(plan.Target.Width, c.target.Width);
  EXPECT_EQ(plan.Target.Height, c.target.Height);
}

// A 192 by 160 grab (96 by 80 at 50%) is 1.2 times as wide as high.
INSTANTIATE_TEST_SUITE_P(
    Shapes, PlanFitTest,
    testing::Values(
        // 16:9: bars above and below, 192 / (16/9) = 108 rows.
        PlanCase{"HdPad",
                 {1920, 1080, 1, 1, 0},
                 FitMode::Pad,
                 {0, 0, 1920, 1080},
                 192,
                 108,
                 {0, 26, 192, 108}},
        // 16:9 cut to 1.2: 1080 x 1.2 = 1296 columns of the middle.
        PlanCase{"HdCrop",
                 {1920, 1080, 1, 1, 0},
                 FitMode::Crop,
                 {312, 0, 1296, 1080},
                 192,
                 160,
                 {0, 0, 192, 160}},
        PlanCase{"HdStretch",
                 {1920, 1080, 1, 1, 0},
                 FitMode::Stretch,
                 {0, 0, 1920, 1080},
                 192,
                 160,
                 {0, 0, 192, 160}},
        // PAL 720 x 576 with 16:15 pixels is 4:3: 144 rows, not the 154 of square pixels.
        PlanCase{"PalAspectPad",
                 {720, 576, 16, 15, 0},
                 FitMode::Pad,
                 {0, 0, 720, 576},
                 192,
                 144,
                 {0, 8, 192, 144}},
        // Narrow pixels make a picture taller: 4:3 storage at 3:4 pixels is 1:1.
        PlanCase{"NarrowPixelsPad",
                 {640, 480, 3, 4, 0},
                 FitMode::Pad,
                 {0, 0, 640, 480},
                 160,
                 160,
                 {16, 0, 160, 160}},
        // A portrait phone video: stored 1920 x 1080, a quarter turn makes it 1080 x 1920,
        // bars at the sides; the scaler still works on the stored orientation.
        PlanCase{"TurnedPad",
                 {1920, 1080, 1, 1, 1},
                 FitMode::Pad,
                 {0, 0, 1920, 1080},
                 160,
                 90,
                 {51, 0, 90, 160}},
        // Upright 1080 x 1920 cut to 1.2 keeps 900 of its rows, which are stored columns.
        PlanCase{"TurnedCrop",
                 {1920, 1080, 1, 1, 3},
                 FitMode::Crop,
                 {510, 0, 900, 1080},
                 160,
                 192,
                 {0, 0, 192, 160}},
        PlanCase{"HalfTurnPad",
                 {1920, 1080, 1, 1, 2},
                 FitMode::Pad,
                 {0, 0, 1920, 1080},
                 192,
                 108,
                 {0, 26, 192, 108}},
        // A picture smaller than the grab is scaled up to fill it.
        PlanCase{"SmallPad",
                 {96, 80, 1, 1, 0},
                 FitMode::Pad,
                 {0, 0, 96, 80},
                 192,
                 160,
                 {0, 0, 192, 160}},
        // A sliver keeps at least one row.
        PlanCase{"SliverPad",
                 {4000, 10, 1, 1, 0},
                 FitMode::Pad,
                 {0, 0, 4000, 10},
                 192,
                 1,
                 {0, 79, 192, 1}},
        // An unknown aspect (0/1 from the file) counts as square pixels.
        PlanCase{"UnknownAspectPad",
                 {1920, 1080, 0, 1, 0},
                 FitMode::Pad,
                 {0, 0, 1920, 1080},
                 192,
                 108,
                 {0, 26, 192, 108}}),
    CaseName<PlanCase>);

TEST(QuarterTurnsOf, RoundsToTheNearestQuarter) {
  const struct {
    double degrees;
    int turns;
  } cases[] = {{0, 0},   {90, 1},   {-90, 3}, {180, 2},  {-180, 2},
               {270, 3}, {-270, 1}, {360, 0}, {89.6, 1}, {NAN, 0}};
  for (const auto& c : cases) EXPECT_EQ(QuarterTurnsOf(c.degrees), c.turns) << c.degrees;
}

TEST(ParseFitMode, KnowsTheThreeModes) {
  EXPECT_EQ(ParseFitMode("pad"), FitMode::Pad);
  EXPECT_EQ(ParseFitMode("crop"), FitMode::Crop);
  EXPECT_EQ(ParseFitMode("stretch"), FitMode::Stretch);
  EXPECT_EQ(ParseFitMode("Pad"), std::nullopt);
  EXPECT_EQ(ParseFitMode(""), std::nullopt);
}

// A 3 by 2 scaled picture, one letter a pixel (the letter in all three bytes),
// turned into a 4 by 4 grab at (1, 1); '.' is black.
struct TurnCase {
  int turns;
  const char* grab;  // 4 rows of 4
};

TEST(PlacePicture, TurnsCounterclockwiseAndBlacksOutTheRest) {
  const char scaledLetters[] = "abcdef";  // rows "abc" and "def"
  constexpr int kStride = 3 * 3 + 7;      // rows with padding after them
  std::vector<uint8_t> scaled(kStride * 2, 0xEE);
  for (int i = 0; i < 6; ++i) {
    for (int b = 0; b < 3; ++b) scaled[(i / 3) * kStride + (i % 3) * 3 + b] = scaledLetters[i];
  }
  const TurnCase cases[] = {
      {0, ".....abc.def...."},
      // A quarter turn counterclockwise brings the right column to the top.
      {1, ".....cf..be..ad."},
      {2, ".....fed.cba...."},
      {3, ".....da..eb..fc."},
  };
  for (const TurnCase& c : cases) {
    FitPlan plan;
    plan.ScaledWidth = 3;
    plan.ScaledHeight = 2;
    plan.Target = (c.turns & 1) ? PixelRect{1, 1, 2, 3} : PixelRect{1, 1, 3, 2};
    std::vector<uint8_t> grab(4 * 4 * 3, 0x55);
    PlacePicture(scaled.data(), kStride, plan, c.turns, grab.data(), 4, 4);
    std::string seen;
    for (int i = 0; i < 16; ++i) {
      const uint8_t v = grab[i * 3];
      EXPECT_TRUE(grab[i * 3 + 1] == v && grab[i * 3 + 2] == v) << "pixel " << i;
      seen += v == 0 ? '.' : static_cast<char>(v);
    }
    EXPECT_EQ(seen, c.grab) << "turns " << c.turns;
  }
}

}  // namespace
}  // namespace brisklet
