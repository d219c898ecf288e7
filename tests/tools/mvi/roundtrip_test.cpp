// SPDX-License-Identifier: GPL-3.0-or-later
// Movies made by brisklet-convert --raw from known pictures, read back: the
// canvases hold the gray levels that went in, each level renders to the
// shades of its subframe bits, a still screen gives one whole record and then
// the 8 by 2 corner, and a paused and resumed session passes check.
#include <gtest/gtest.h>

#include "moviefile/movie_reader.h"
#include "tests/tools/mvi/mvi_test_support.h"

namespace brisklet {
namespace {

using namespace test;

const std::string kConvert = BRISKLET_CONVERT;
const std::string kTool = BRISKLET_MVI;

// Grays that the converter turns into levels 0 to 7 under "None" once a
// white band sets the white level: about 146 / 4 luminance steps apart.
constexpr uint8_t kLevelGray[8] = {0, 37, 73, 110, 146, 183, 219, 255};

// frames copies of a picture of width by height movie pixels at zoom z,
// blue, green, red, where gray(column, row) gives each pixel.
template <typename Gray>
std::vector<uint8_t> Frames(int frames, int width, int height, int zoom, Gray gray) {
  std::vector<uint8_t> one;
  for (int y = 0; y < height * zoom; ++y) {
    for (int x = 0; x < width * zoom; ++x) {
      const uint8_t g = gray(x / zoom, y / zoom);
      one.insert(one.end(), {g, g, g});
    }
  }
  std::vector<uint8_t> all;
  for (int i = 0; i < frames; ++i) all.insert(all.end(), one.begin(), one.end());
  return all;
}

class RoundTrip : public testing::Test {
 protected:
  // Converts the raw frames and reads the movie back.
  MovieContents Convert(const std::vector<uint8_t>& raw, const std::string& options) {
    WriteBytes(dir / "in.raw", raw);
    const ToolRun r = RunCommand(kConvert + " --raw " + options + " -y in.raw movie.mvi", dir);
    EXPECT_EQ(r.Status, 0) << r.Err;
    MovieContents movie;
    const ReadResult read = ReadMovieFile((dir / "movie.mvi").string(), movie);
    EXPECT_TRUE(read.ok()) << to_string(read.Error) << " at byte " << read.Offset;
    EXPECT_TRUE(ValidateMovie(movie).ok());
    return movie;
  }
  ToolRun Tool(const std::string& args) { return RunCommand(kTool + " " + args, dir); }
  ScratchFolder folder;
  const std::filesystem::path dir = folder.Path();
};

SubframeCanvas CanvasOf(const MovieContents& movie) {
  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  for (const FrameRecordView& r : movie.Records) ApplyFrameRecord(canvas, r);
  return canvas;
}

struct BandsCase {
  const char* Name;
  int Zoom;
};

class ConvertedBands : public RoundTrip, public testing::WithParamInterface<BandsCase> {};

// Eight bands of 8 columns, levels 0 to 7, through the converter: the
// canvases hold the subframe table's row bytes of each band, and the
// rendered picture shows each level's shade at even and odd pixels.
TEST_P(ConvertedBands, ReadBackToTheTableAndRenderToItsShades) {
  const int z = GetParam().Zoom;
  const auto gray = [](int x, int) { return kLevelGray[x / 8]; };
  const MovieContents movie =
      Convert(Frames(2, 64, 40, z, gray),
              "--width 64 --height 40 --dither none --zoom " + std::string(z == 1 ? "100" : "50"));
  ASSERT_EQ(movie.Records.size(), 1u);
  const SubframeCanvas canvas = CanvasOf(movie);
  for (int k = 0; k < 4; ++k) {
    for (int y = 0; y < 40; ++y) {
      for (int b = 0; b < 8; ++b) {
        ASSERT_EQ(canvas.Plane[k][size_t(y) * 8 + b], kLevelRowBytes[b][k][y % 2])
            << "subframe " << k + 1 << ", row " << y << ", level " << b;
      }
    }
  }
  const ToolRun r = Tool("render --png p --scale 1 movie.mvi");
  ASSERT_EQ(r.Status, 0) << r.Err;
  RgbPicture picture;
  ASSERT_TRUE(ReadPng(dir / "p" / "record-00000.png", picture));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) {
      ASSERT_EQ(picture.At(x, y)[0], kLevelShade2To1[x / 8][(x + y) % 2]) << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zooms, ConvertedBands,
                         testing::Values(BandsCase{"Full", 1}, BandsCase{"Half", 2}),
                         [](const testing::TestParamInfo<BandsCase>& p) {
                           return std::string(p.param.Name);
                         });

// The known movie: 40 by 40 gray 128 under "None" is level 5 all over.
TEST_F(RoundTrip, UniformGrayIsLevel5Everywhere) {
  const MovieContents movie = Convert(Frames(4, 40, 40, 1, [](int, int) { return uint8_t{128}; }),
                                      "--width 40 --height 40 --dither none");
  ASSERT_EQ(movie.Records.size(), 2u);
  for (const FrameRecordView& r : movie.Records) {
    EXPECT_EQ(r.Rect.Width, 40);
    EXPECT_EQ(r.Rect.Height, 40);
    EXPECT_EQ(movie.Bytes.size(), 16u + 2 * 804u);
  }
  const SubframeCanvas canvas = CanvasOf(movie);
  for (int k = 0; k < 4; ++k) {
    for (int y = 0; y < 40; ++y) {
      for (int b = 0; b < 5; ++b) {
        ASSERT_EQ(canvas.Plane[k][size_t(y) * 5 + b], kLevelRowBytes[5][k][y % 2]) << k << " " << y;
      }
    }
  }
  const ToolRun r = Tool("render --png p --scale 1 movie.mvi");
  ASSERT_EQ(r.Status, 0) << r.Err;
  RgbPicture picture;
  ASSERT_TRUE(ReadPng(dir / "p" / "record-00001.png", picture));
  for (size_t i = 0; i < picture.Pixels.size(); ++i) ASSERT_EQ(picture.Pixels[i], 170) << i;
}

// A still screen at compression 1: the whole picture, then the 8 by 2
// rectangle at the bottom right for every later pair.
TEST_F(RoundTrip, StillScreenIsOneWholeRecordThenTheCorner) {
  const MovieContents movie =
      Convert(Frames(10, 96, 72, 1, [](int x, int y) { return uint8_t((x * 3 + y * 2) % 256); }),
              "--width 96 --height 72 --compression 1");
  ASSERT_EQ(movie.Records.size(), 5u);
  EXPECT_EQ(movie.Records[0].Rect.Width, 96);
  EXPECT_EQ(movie.Records[0].Rect.Height, 72);
  for (size_t i = 1; i < 5; ++i) {
    const RecordRect& r = movie.Records[i].Rect;
    EXPECT_EQ(r.Left, 88) << i;
    EXPECT_EQ(r.Top, 70) << i;
    EXPECT_EQ(r.Width, 8) << i;
    EXPECT_EQ(r.Height, 2) << i;
  }
  const ToolRun info = Tool("info --json movie.mvi");
  ASSERT_EQ(info.Status, 0) << info.Err;
  EXPECT_NE(info.Out.find("\"records\": 5, \"play_time_ms\": 630, \"whole_picture_records\": 1, "
                          "\"smallest_rect\": {\"left\": 88, \"top\": 70, \"width\": 8, "
                          "\"height\": 2}"),
            std::string::npos)
      << info.Out;
  EXPECT_NE(info.Out.find("\"bytes\": " + std::to_string(16 + (4 + 4 * 12 * 72) + 12 * 4)),
            std::string::npos)
      << info.Out;
}

// A block moves across gray; recording pauses at tick 6 and resumes at tick
// 10. The pairs of ticks 6 to 9 leave nothing, the first pair after the
// resume is the whole picture again, and the movie passes check.
TEST_F(RoundTrip, PausedAndResumedSessionPassesCheck) {
  std::vector<uint8_t> raw;
  for (int t = 0; t < 16; ++t) {
    const auto one = Frames(1, 64, 48, 1, [t](int x, int y) {
      return uint8_t(x >= 4 * t && x < 4 * t + 8 && y >= 16 && y < 32 ? 255 : 60);
    });
    raw.insert(raw.end(), one.begin(), one.end());
  }
  WriteBytes(dir / "session.events", {'6', ' ', 'p', 'a', 'u', 's', 'e', '\n', '1', '0', ' ', 'r',
                                      'e', 'c', 'o', 'r', 'd', '\n'});
  const MovieContents movie = Convert(raw,
                                      "--width 64 --height 48 --compression 8 "
                                      "--events session.events");
  ASSERT_EQ(movie.Records.size(), 6u);
  for (size_t i = 0; i < movie.Records.size(); ++i) {
    const RecordRect& r = movie.Records[i].Rect;
    const bool whole = r.Width == 64 && r.Height == 48;
    EXPECT_EQ(whole, i == 0 || i == 3) << "record " << i << ": " << r.Width << " x " << r.Height;
  }
  const ToolRun check = Tool("check movie.mvi");
  EXPECT_EQ(check.Status, 0) << check.Err;
  EXPECT_EQ(check.Out, "movie.mvi: good movie, 64 x 48, 6 records\n");
  EXPECT_EQ(check.Err, "");
}

}  // namespace
}  // namespace brisklet
