// SPDX-License-Identifier: GPL-3.0-or-later
// Where a decoded picture lands in the grab and in which colours, on made-up
// frames: the fit modes, the pixel aspect, the turns, the declared range and
// matrix, a change of size, the same bytes as swscale's own choice of code,
// and a pixel format that cannot be converted.
#include "convert/video_scaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_pictures.h"

namespace brisklet {
namespace {

constexpr int kGridWidth = 192;
constexpr int kGridHeight = 160;

// A frame of blue, green, red pixels copied from a picture of the same layout.
FramePtr BgrFrame(const std::vector<uint8_t>& bgr, int width, int height) {
  FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_BGR24;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  for (int y = 0; y < height; ++y)
    std::copy_n(&bgr[size_t(y) * width * 3], width * 3, frame->data[0] + y * frame->linesize[0]);
  return frame;
}

FramePtr YuvFrame(int width, int height, uint8_t y, uint8_t u, uint8_t v, AVColorRange range,
                  AVColorSpace space) {
  FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  frame->color_range = range;
  frame->colorspace = space;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  const uint8_t values[3] = {y, u, v};
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? height : height / 2;
    for (int row = 0; row < rows; ++row)
      std::memset(frame->data[plane] + row * frame->linesize[plane], values[plane],
                  plane == 0 ? width : width / 2);
  }
  return frame;
}

using test::ColourAt;
using test::ColourProbe;

// Red, green and blue bands over a quarter, a half and a quarter of a picture
// twice as wide as the grab's shape (2.4 : 1 against 1.2 : 1).
TEST(VideoScaler, FitModesAndPixelAspect) {
  const auto& padded = test::kBandsPadded;
  const auto& cropped = test::kBandsCropped;
  const auto& stretched = test::kBandsStretched;
  const struct {
    const char* name;
    int width;          // of the stored picture, 160 high
    AVRational aspect;  // of its pixels
    FitMode fit;
    const std::vector<ColourProbe>& probes;
  } cases[] = {
      {"wide pad", 384, {1, 1}, FitMode::Pad, padded},
      {"wide crop", 384, {1, 1}, FitMode::Crop, cropped},
      {"wide stretch", 384, {1, 1}, FitMode::Stretch, stretched},
      // Stored 192 x 160 with pixels twice as wide as high: shown 384 x 160.
      {"wide pixels pad", 192, {2, 1}, FitMode::Pad, padded},
      {"wide pixels crop", 192, {2, 1}, FitMode::Crop, cropped},
      {"wide pixels stretch", 192, {2, 1}, FitMode::Stretch, stretched},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FramePtr frame = BgrFrame(test::BandsPicture(c.width, 160), c.width, 160);
    VideoScaler scaler(kGridWidth, kGridHeight, c.fit, 0);
    std::vector<uint8_t> grab(kGridWidth * kGridHeight * 3, 0x55);
    const Result<> scaled = scaler.Scale(*frame, c.aspect, grab.data());
    ASSERT_TRUE(scaled) << scaled.Error();
    for (const ColourProbe& p : c.probes)
      EXPECT_EQ(ColourAt(grab, p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
  }
}

// A 160 x 192 gray picture with a red top left corner: each counterclockwise
// quarter turn takes the corner round, and a sideways picture fills the grab.
TEST(VideoScaler, QuarterTurns) {
  const struct {
    int turns;
    int cornerX, cornerY;  // the middle of the red corner in the grab
    bool sideBars;         // still tall: black bars left and right
  } cases[] = {
      // Upright 160 x 192 in 192 x 160: 133 columns from column 29.
      {0, 29 + 16, 20, true},
      {1, 24, 140, false},
      {2, 29 + 133 - 16, 140, true},
      {3, 168, 20, false},
  };
  const FramePtr frame = BgrFrame(test::CornerPicture(160, 192), 160, 192);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.turns);
    VideoScaler scaler(kGridWidth, kGridHeight, FitMode::Pad, c.turns);
    std::vector<uint8_t> grab(kGridWidth * kGridHeight * 3);
    const Result<> scaled = scaler.Scale(*frame, {1, 1}, grab.data());
    ASSERT_TRUE(scaled) << scaled.Error();
    for (const ColourProbe& p : test::CornerProbes(c.cornerX, c.cornerY, c.sideBars))
      EXPECT_EQ(ColourAt(grab, p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
  }
}

// The range and the matrix that the frame declares decide its colours.
TEST(VideoScaler, DeclaredRangeAndMatrix) {
  const struct {
    const char* name;
    uint8_t y, u, v;
    AVColorRange range;
    AVColorSpace space;
    int blue, green, red;
  } cases[] = {
      {"limited white", 235, 128, 128, AVCOL_RANGE_MPEG, AVCOL_SPC_BT470BG, 255, 255, 255},
      {"limited black", 16, 128, 128, AVCOL_RANGE_MPEG, AVCOL_SPC_BT470BG, 0, 0, 0},
      {"full-range gray", 235, 128, 128, AVCOL_RANGE_JPEG, AVCOL_SPC_BT470BG, 235, 235, 235},
      {"full-range dark", 16, 128, 128, AVCOL_RANGE_JPEG, AVCOL_SPC_BT470BG, 16, 16, 16},
      // R = 1.164 (Y - 16) + 1.596 (V - 128) and so on, against BT.709's 1.793 ...
      {"BT.601 colour", 128, 100, 180, AVCOL_RANGE_MPEG, AVCOL_SPC_BT470BG, 74, 99, 213},
      {"BT.709 colour", 128, 100, 180, AVCOL_RANGE_MPEG, AVCOL_SPC_BT709, 71, 109, 224},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const FramePtr frame = YuvFrame(64, 48, c.y, c.u, c.v, c.range, c.space);
    VideoScaler scaler(32, 24, FitMode::Stretch, 0);
    std::vector<uint8_t> grab(32 * 24 * 3);
    const Result<> scaled = scaler.Scale(*frame, {1, 1}, grab.data());
    ASSERT_TRUE(scaled) << scaled.Error();
    const uint8_t* middle = &grab[(12 * 32 + 16) * 3];
    EXPECT_NEAR(middle[0], c.blue, 3);
    EXPECT_NEAR(middle[1], c.green, 3);
    EXPECT_NEAR(middle[2], c.red, 3);
  }
}

// Frames that change size part way are fitted anew: a small 4:3 gray picture
// fills the 4:3 grab, then a wide one gets bars.
TEST(VideoScaler, FollowsAChangeOfSize) {
  VideoScaler scaler(64, 48, FitMode::Pad, 0);
  std::vector<uint8_t> grab(64 * 48 * 3);
  const FramePtr small = BgrFrame(std::vector<uint8_t>(32 * 24 * 3, 100), 32, 24);
  const Result<> smallScaled = scaler.Scale(*small, {1, 1}, grab.data());
  ASSERT_TRUE(smallScaled) << smallScaled.Error();
  EXPECT_EQ(grab[0], 100);
  EXPECT_EQ(grab[(24 * 64 + 32) * 3], 100);
  const FramePtr wide = BgrFrame(std::vector<uint8_t>(128 * 48 * 3, 200), 128, 48);
  const Result<> wideScaled = scaler.Scale(*wide, {1, 1}, grab.data());
  ASSERT_TRUE(wideScaled) << wideScaled.Error();
  EXPECT_EQ(grab[0], 0) << "a bar above the wide picture";
  EXPECT_EQ(grab[(24 * 64 + 32) * 3], 200);
}

// A 4:2:0 frame of noise, which every tap of a scaler's filter shows in the result.
FramePtr NoiseFrame(int width, int height) {
  FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_YUV420P;
  frame->width = width;
  frame->height = height;
  EXPECT_EQ(av_frame_get_buffer(frame.get(), 0), 0);
  uint32_t state = 12345;
  for (int plane = 0; plane < 3; ++plane) {
    const int rows = plane == 0 ? height : height / 2;
    const int columns = plane == 0 ? width : width / 2;
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        state = state * 1664525u + 1013904223u;
        frame->data[plane][row * frame->linesize[plane] + column] = uint8_t(state >> 24);
      }
    }
  }
  return frame;
}

// The scaler picks swscale's code for a processor with slow gathers: it must
// give the bytes swscale's own choice gives, or movies would change with the
// processor. Sizes that fill the grab, down by 10, 5 and 2 (the filter
// lengths differ), from 1080p, and up.
TEST(VideoScaler, GivesTheBytesOfSwscalesOwnChoice) {
  struct Case {
    int width, height, gridWidth, gridHeight;
  };
  const Case cases[] = {{1920, 1600, 192, 160}, {960, 800, 192, 160},   {384, 320, 192, 160},
                        {1920, 1080, 192, 108}, {1296, 1080, 192, 160}, {96, 80, 192, 160}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
    const FramePtr frame = NoiseFrame(c.width, c.height);
    VideoScaler scaler(c.gridWidth, c.gridHeight, FitMode::Pad, 0);
    std::vector<uint8_t> grab(size_t(c.gridWidth) * c.gridHeight * 3);
    const Result<> scaled = scaler.Scale(*frame, {1, 1}, grab.data());
    ASSERT_TRUE(scaled) << scaled.Error();
    ScalerPtr plain(sws_getContext(c.width, c.height, AV_PIX_FMT_YUV420P, c.gridWidth, c.gridHeight,
                                   AV_PIX_FMT_BGR24, SWS_AREA, nullptr, nullptr, nullptr));
    ASSERT_TRUE(plain);
    const int stride = (c.gridWidth * 3 + 63) & ~63;
    std::vector<uint8_t> expected(size_t(stride) * (c.gridHeight + 1) + 64);
    uint8_t* target[4] = {expected.data(), nullptr, nullptr, nullptr};
    const int targetStride[4] = {stride, 0, 0, 0};
    ASSERT_EQ(
        sws_scale(plain.get(), frame->data, frame->linesize, 0, c.height, target, targetStride),
        c.gridHeight);
    for (int row = 0; row < c.gridHeight; ++row) {
      ASSERT_EQ(std::memcmp(&grab[size_t(row) * c.gridWidth * 3], &expected[size_t(row) * stride],
                            size_t(c.gridWidth) * 3),
                0)
          << "row " << row;
    }
  }
}

TEST(VideoScaler, RefusesAPixelFormatItCannotConvert) {
  FramePtr frame(av_frame_alloc());
  frame->format = AV_PIX_FMT_VAAPI;  // pictures that stay on the graphics card
  frame->width = 64;
  frame->height = 48;
  VideoScaler scaler(64, 48, FitMode::Pad, 0);
  std::vector<uint8_t> grab(64 * 48 * 3);
  const Result<> scaled = scaler.Scale(*frame, {1, 1}, grab.data());
  EXPECT_FALSE(scaled);
  EXPECT_EQ(scaled.Error(), "cannot convert pictures of pixel format vaapi");
}

}  // namespace
}  // namespace brisklet
