// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "encoder_fixture.h"

namespace brisklet {
namespace {

using test::NewState;

// One histogram of at most two values, with the white level before and after. A start of 9999 is
// so far from the results that the level has to move, which leaves the estimate itself to be seen.
// At 40 by 40 two percent is 32 pixels: 32 of 900 give 959, while 31 are too few and the value 300
// decides, giving 659.
struct WhiteCase {
  int32_t W, H;
  int32_t brightCount, brightValue,
      restValue;  // brightCount pixels of brightValue, the rest restValue
  int32_t startWhiteLevel;
  int32_t whiteLevel;
};

// GoogleTest finds PrintTo through the parameter's namespace and uses it to describe a failing
// case, so it has to stay beside its type.
void PrintTo(const WhiteCase& c, std::ostream* os) {
  *os << c.W << "x" << c.H << ", " << c.brightCount << " of " << c.brightValue << ", the rest "
      << c.restValue << ", white level " << c.startWhiteLevel << " -> " << c.whiteLevel;
}

class EstimateWhiteLevelTest : public ::testing::TestWithParam<WhiteCase> {};

TEST_P(EstimateWhiteLevelTest, TakesTheBrightestTwoPercent) {
  const WhiteCase c = GetParam();
  auto s = NewState(c.W, c.H);
  // Clears the bins first, so that they hold exactly W * H pixels once both counts are in.
  std::memset(s->LumaHistogram, 0, sizeof s->LumaHistogram);
  // Adding lets both values share one bin, as in the cases where both are 0.
  s->LumaHistogram[c.brightValue] += c.brightCount;
  s->LumaHistogram[c.restValue] += c.W * c.H - c.brightCount;
  s->WhiteLevel = c.startWhiteLevel;
  EstimateWhiteLevel(*s);
  EXPECT_EQ(s->WhiteLevel, c.whiteLevel);
}

INSTANTIATE_TEST_SUITE_P(Histograms, EstimateWhiteLevelTest,
                         ::testing::Values(WhiteCase{40, 40, 0, 0, 0, 9999, 515},
                                           WhiteCase{40, 40, 0, 0, 512, 9999, 765},
                                           WhiteCase{40, 40, 0, 0, 100, 9999, 559},
                                           WhiteCase{96, 80, 0, 0, 1020, 9999, 1019},
                                           WhiteCase{96, 80, 0, 0, 1016, 9999, 1017},
                                           WhiteCase{40, 40, 31, 900, 300, 9999, 659},
                                           WhiteCase{40, 40, 32, 900, 300, 9999, 959},
                                           // The white level moves only by more than 64.
                                           WhiteCase{40, 40, 0, 0, 512, 829, 829},
                                           WhiteCase{40, 40, 0, 0, 512, 830, 765}));

// The cases fit two steps, each rounded down, with a clamp to 0..1020 at the end. For white level
// 765, offset -4 and divisor 1032, raw 512 gives 512 * 1020 / 765 = 682, then (682 + 4) * 1024 /
// 1032 = 680. Raw 768 passes through 1024 and still ends at 1020, so the middle value is not
// clamped.
struct ExposureCase {
  int32_t whiteLevel, brightnessOffset, contrastDivisor;
  int32_t raw, normalised;
};

void PrintTo(const ExposureCase& c, std::ostream* os) {
  *os << "white level " << c.whiteLevel << ", offset " << c.brightnessOffset << ", divisor "
      << c.contrastDivisor << ": " << c.raw << " -> " << c.normalised;
}

class ApplyExposureTest : public ::testing::TestWithParam<ExposureCase> {};

TEST_P(ApplyExposureTest, NormalisesAndClamps) {
  const ExposureCase c = GetParam();
  auto s = NewState(40, 40);
  s->WhiteLevel = c.whiteLevel;
  s->BrightnessOffset = c.brightnessOffset;
  s->ContrastDivisor = c.contrastDivisor;
  test::FillPlane(s->CurrentPlane, 40, 40, [&](int, int) { return c.raw; });
  ApplyExposure(*s);
  // The first and last pixels stand for the whole plane, which was filled with one value.
  EXPECT_EQ(s->CurrentPlane[0][0], c.normalised);
  EXPECT_EQ(s->CurrentPlane[39][39], c.normalised);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ApplyExposureTest,
    ::testing::Values(ExposureCase{765, 0, 1024, 512, 682}, ExposureCase{1019, 0, 1024, 1020, 1020},
                      ExposureCase{1017, 0, 1024, 1016, 1018}, ExposureCase{765, -4, 1032, 0, 3},
                      ExposureCase{765, -4, 1032, 256, 342}, ExposureCase{765, -4, 1032, 512, 680},
                      ExposureCase{765, -4, 1032, 768, 1020},
                      ExposureCase{765, -4, 1032, 1020, 1020},
                      ExposureCase{765, -4, 1032, 500, 664}, ExposureCase{765, -4, 1032, 524, 696},
                      ExposureCase{765, -4, 1032, 100, 135}, ExposureCase{515, 1020, 8, 0, 0},
                      ExposureCase{515, 1020, 8, 256, 0}, ExposureCase{515, 1020, 8, 512, 0},
                      ExposureCase{515, 1020, 8, 1020, 1020}));

// The mapping is worked out once per change of the settings; a change between
// ticks must still take effect at once.
TEST(ApplyExposure, FollowsSettingsChangedBetweenTicks) {
  auto s = NewState(40, 40);
  s->WhiteLevel = 765;
  test::FillPlane(s->CurrentPlane, 40, 40, [](int, int) { return 512; });
  ApplyExposure(*s);
  ASSERT_EQ(s->CurrentPlane[5][5], 682);
  // Sets offset -4 and divisor 1032, which turn the 682 seen above into 680.
  BrightChange(*s, 512, 512);
  // ApplyExposure works in place, so the raw value has to be put back; otherwise the second call
  // would map 682 instead of 512.
  test::FillPlane(s->CurrentPlane, 40, 40, [](int, int) { return 512; });
  ApplyExposure(*s);
  EXPECT_EQ(s->CurrentPlane[5][5], 680);
}

// The cases fit offset = contr - bright - 4 and divisor = 2056 - 2 * contr. Contr thus moves both
// settings, and at its top position of 1024 the divisor is still 8, not 0.
struct BarCase {
  int32_t bright, contr, brightnessOffset, contrastDivisor;
};

void PrintTo(const BarCase& c, std::ostream* os) {
  *os << "Bright " << c.bright << ", Contr " << c.contr << " -> offset " << c.brightnessOffset
      << ", divisor " << c.contrastDivisor;
}

class BrightChangeTest : public ::testing::TestWithParam<BarCase> {};

TEST_P(BrightChangeTest, BothSettingsFollowBothBars) {
  const BarCase c = GetParam();
  auto s = NewState(40, 40);
  BrightChange(*s, c.bright, c.contr);
  EXPECT_EQ(s->BrightnessOffset, c.brightnessOffset);
  EXPECT_EQ(s->ContrastDivisor, c.contrastDivisor);
}

INSTANTIATE_TEST_SUITE_P(Positions, BrightChangeTest,
                         ::testing::Values(BarCase{512, 512, -4, 1032}, BarCase{0, 0, -4, 2056},
                                           BarCase{1024, 1024, -4, 8}, BarCase{0, 1024, 1020, 8},
                                           BarCase{1024, 0, -1028, 2056}));

// With Bright at 512, mid-gray stays mid-gray at every contrast; Contr sets the slope.
TEST(BrightChange, ContrastPivotsAroundMidGray) {
  // Contr 256 gives offset -260 and divisor 1544, so 512 becomes 772 * 1024 / 1544 = 512 again. At
  // Contr 1024 the slope is 128: 500 lies 8 below the offset of 508 and clamps to 0, while 524
  // lies 16 above it and clamps to 1020.
  struct {
    int32_t contr, q, m;
  } cases[] = {
      {0, 512, 512}, {256, 512, 512}, {768, 512, 512}, {1024, 512, 512},
      {0, 0, 256},   {0, 1020, 765},  {1024, 500, 0},  {1024, 524, 1020},
  };
  for (const auto& c : cases) {
    auto s = NewState(40, 40);
    BrightChange(*s, 512, c.contr);
    // Makes the white level step an identity, so that only the two bar settings shape the result.
    s->WhiteLevel = 1020;  // q = v
    test::FillPlane(s->CurrentPlane, 40, 40, [&](int, int) { return c.q; });
    ApplyExposure(*s);
    EXPECT_EQ(s->CurrentPlane[0][0], c.m) << "Contr " << c.contr << " q " << c.q;
  }
}

}  // namespace
}  // namespace brisklet
