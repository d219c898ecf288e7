// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "encoder_fixture.h"

namespace brisklet {
namespace {

using test::NewState;

struct SampleCase {
  int zoom;
  uint8_t b, g, r;
  int32_t v;
};

void PrintTo(const SampleCase& c, std::ostream* os) {
  *os << "zoom " << c.zoom << " B G R " << int(c.b) << " " << int(c.g) << " " << int(c.r) << " -> "
      << c.v;
}

class SampleLuminanceTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(SampleLuminanceTest, UniformPictureGivesValueAndFullHistogramCell) {
  const SampleCase c = GetParam();
  auto s = NewState(96, 80, c.zoom);
  for (int k = 0; k < 96 * c.zoom * 80 * c.zoom; ++k) {
    s->CaptureBuffer[3 * k] = c.b;
    s->CaptureBuffer[3 * k + 1] = c.g;
    s->CaptureBuffer[3 * k + 2] = c.r;
  }
  SampleLuminance(*s);
  EXPECT_EQ(s->CurrentPlane[0][0], c.v);
  EXPECT_EQ(s->CurrentPlane[79][95], c.v);
  EXPECT_EQ(s->LumaHistogram[c.v], 96 * 80);
}

INSTANTIATE_TEST_SUITE_P(
    Weights, SampleLuminanceTest,
    ::testing::Values(SampleCase{1, 0, 0, 0, 0}, SampleCase{1, 255, 255, 255, 1020},
                      SampleCase{1, 0, 0, 255, 302}, SampleCase{1, 0, 255, 0, 597},
                      SampleCase{1, 255, 0, 0, 119}, SampleCase{1, 128, 128, 128, 512},
                      SampleCase{1, 1, 1, 1, 4}, SampleCase{1, 2, 2, 2, 8},
                      SampleCase{2, 255, 255, 255, 1016}, SampleCase{2, 0, 0, 0, 0},
                      SampleCase{2, 128, 128, 128, 510}, SampleCase{2, 255, 0, 0, 115},
                      SampleCase{2, 0, 255, 0, 597}, SampleCase{2, 0, 0, 255, 302}));

// At 50% every 2 by 2 block of screen pixels is one movie pixel: two white and
// two black give 508, one white and three black 254, and the bottom row of each
// block belongs to the same movie row as the row above it.
TEST(SampleLuminance, HalfSizeAveragesEachBlockOfFour) {
  auto s = NewState(40, 40, 2);
  const int w = 80;
  std::memset(s->CaptureBuffer, 0, sizeof s->CaptureBuffer);
  auto white = [&](int x, int y) { std::memset(s->CaptureBuffer + 3 * (y * w + x), 255, 3); };
  white(0, 0);  // block (0, 0): one white
  white(2, 0);  // block (1, 0): two white, both in the top row
  white(3, 0);
  white(4, 1);  // block (2, 0): two white, both in the bottom row
  white(5, 1);
  SampleLuminance(*s);
  EXPECT_EQ(s->CurrentPlane[0][0], 254);
  EXPECT_EQ(s->CurrentPlane[0][1], 508);
  EXPECT_EQ(s->CurrentPlane[0][2], 508);
  EXPECT_EQ(s->CurrentPlane[1][2], 0);
  EXPECT_EQ(s->LumaHistogram[0], 40 * 40 - 3);
}

// The vector form of the 50% row must give the portable form's values for
// every width and any bytes, extremes included.
TEST(SampleLuminance, FastHalfSizeRowMatchesThePortableOne) {
  uint32_t seed = 12345;
  std::vector<uint8_t> rows(2 * 6 * 96);
  for (int W = 40; W <= 96; W += 8)
    for (int round = 0; round < 50; ++round) {
      for (auto& b : rows) {
        seed = seed * 1664525u + 1013904223u;
        b = round == 0 ? 255 : round == 1 ? 0 : uint8_t(seed >> 24);
      }
      int32_t fast[96], portable[96];
      SampleHalfSizeRowFast(rows.data(), W, fast);
      SampleHalfSizeRowPortable(rows.data(), W, portable);
      for (int j = 0; j < W; ++j) ASSERT_EQ(fast[j], portable[j]) << "W " << W << " pixel " << j;
    }
}

TEST(SampleLuminance, TouchesOnlyThePictureCells) {
  auto s = NewState(40, 40, 1);
  s->CurrentPlane[0][40] = -7;
  s->CurrentPlane[40][0] = -7;
  std::memset(s->CaptureBuffer, 255, sizeof s->CaptureBuffer);
  SampleLuminance(*s);
  EXPECT_EQ(s->CurrentPlane[39][39], 1020);
  EXPECT_EQ(s->CurrentPlane[0][40], -7);
  EXPECT_EQ(s->CurrentPlane[40][0], -7);
}

}  // namespace
}  // namespace brisklet
