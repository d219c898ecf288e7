// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer: shades from the subframe table, enlargement, the outline,
// the four subframes side by side, the PNG pictures and the animated GIF.
#include <gtest/gtest.h>

#include <numeric>

#include "tests/tools/mvi/mvi_test_support.h"
#include "tools/brisklet-mvi/gif_writer.h"
#include "tools/brisklet-mvi/mvi_render.h"
#include "tools/brisklet-mvi/png_writer.h"

namespace brisklet {
namespace {

using namespace test;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed parse
// the test is marked failed but the movie is still returned.
MovieContents Parsed(const MovieBytes& m) {
  MovieContents movie;
  movie.Bytes = m.Bytes;
  EXPECT_TRUE(ParseMovie(movie).ok());
  return movie;
}

// The canvas after the records up to and including last.
SubframeCanvas CanvasAfter(const MovieContents& movie, size_t last) {
  // Records paint over one another, so the canvas is rebuilt from the start and in order. last is
  // an index and must be below the number of records: 0 applies just the first one.
  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  for (size_t i = 0; i <= last; ++i) ApplyFrameRecord(canvas, movie.Records[i]);
  return canvas;
}

// First and Second count just where Ok is true; the zeros in the refused cases are never compared.
struct WeightsCase {
  const char* Text;
  bool Ok;
  int First, Second;
};

class WeightsTest : public testing::TestWithParam<WeightsCase> {};

TEST_P(WeightsTest, Parses) {
  const Result<SubframeWeights> w = ParseWeights(GetParam().Text);
  EXPECT_EQ(w.Ok(), GetParam().Ok);
  // A text refused against expectation is already reported above; testing w as well keeps w-> from
  // being reached without a value.
  if (GetParam().Ok && w) {
    EXPECT_EQ(w->First, GetParam().First);
    EXPECT_EQ(w->Second, GetParam().Second);
  }
}

// One weight may be 0, but not both, since the shade is a share of their sum. 1000 is the highest
// weight accepted here and 1001 is refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, WeightsTest,
    testing::Values(WeightsCase{"2:1", true, 2, 1}, WeightsCase{"1:1", true, 1, 1},
                    WeightsCase{"0:5", true, 0, 5}, WeightsCase{"1000:999", true, 1000, 999},
                    WeightsCase{"0:0", false, 0, 0}, WeightsCase{"1001:1", false, 0, 0},
                    WeightsCase{"-1:2", false, 0, 0}, WeightsCase{"2", false, 0, 0},
                    WeightsCase{"2:", false, 0, 0}, WeightsCase{":1", false, 0, 0},
                    WeightsCase{"1:2:3", false, 0, 0}, WeightsCase{"a:b", false, 0, 0},
                    WeightsCase{"", false, 0, 0}));

// Each band of the fixture is one gray level, written with the row bytes of
// the subframe table; the rendered PNG must show each level's shade at even
// and odd pixels, as the table's bits give them.
TEST(Render, EachGrayLevelShowsTheShadeOfItsSubframeBits) {
  const MovieContents movie = Parsed(BandsMovie());
  const ScratchFolder folder;
  const auto& dir = folder.Path();
  // Shades points to a table's rows: the first index is the gray level, the second is 0 for an
  // even and 1 for an odd (column + row).
  struct Weighting {
    SubframeWeights Weights;
    const int (*Shades)[2];
  } weightings[] = {{SubframeWeights{2, 1}, kLevelShade2To1},
                    {SubframeWeights{1, 1}, kLevelShade1To1}};
  for (const Weighting& w : weightings) {
    RenderOptions options;
    options.Scale = 1;
    options.Weights = w.Weights;
    // Stops at record 0, which holds the bands; the later records paint over parts of them, and
    // the last one over the whole picture. No rectangle is passed, as no outline is asked for.
    const IndexedImage image = ComposeFrame(CanvasAfter(movie, 0), nullptr, options);
    const auto png = dir / "record-0.png";
    ASSERT_EQ(WritePalettePng(png.string(), image, MakePalette(w.Weights)).Error(), "");
    RgbPicture picture;
    ASSERT_TRUE(ReadPng(png, picture));
    ASSERT_EQ(picture.Width, 64);
    ASSERT_EQ(picture.Height, 40);
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 64; ++x) {
        // The 64 columns hold eight bands of 8 pixels, so x / 8 is the level. At x = 25, y = 0
        // that is level 3 at an odd pixel: 85 with the weights 2:1.
        const int shade = w.Shades[x / 8][(x + y) % 2];
        const uint8_t* p = picture.At(x, y);
        ASSERT_EQ(p[0], shade) << "level " << x / 8 << " at " << x << "," << y;
        ASSERT_EQ(p[1], shade);
        ASSERT_EQ(p[2], shade);
      }
    }
  }
}

TEST(Render, ShadeIsTheWeightedShareOfLightSubframes) {
  // The four subframes weigh 2 * (First + Second) together: 6 for twoToOne and 2 for onlyFirst. A
  // set bit is a dark subframe, the lowest bit being subframe 1. With onlyFirst, 0b0001 leaves 1
  // of 2 light, and 127.5 comes out as 128.
  const SubframeWeights twoToOne{2, 1}, onlyFirst{1, 0};
  EXPECT_EQ(BlendShade(kAllLight, twoToOne), 255);
  EXPECT_EQ(BlendShade(kAllDark, twoToOne), 0);
  EXPECT_EQ(BlendShade(0b1010, twoToOne), 170);   // dark in 2 and 4: light 4 of 6
  EXPECT_EQ(BlendShade(0b0101, twoToOne), 85);    // dark in 1 and 3
  EXPECT_EQ(BlendShade(0b1010, onlyFirst), 255);  // 2 and 4 never shown
  EXPECT_EQ(BlendShade(0b0001, onlyFirst), 128);
  const Palette palette = MakePalette(twoToOne);
  // Red and green differ from blue here, so the outline stands out from the gray shades, whose
  // three channels are equal.
  EXPECT_EQ(palette[kOutlineIndex].R, 128);
  EXPECT_EQ(palette[kOutlineIndex].G, 128);
  EXPECT_EQ(palette[kOutlineIndex].B, 255);
}

TEST(Render, ScaleMakesBlocksAndOutlineFollowsTheRectangleEdge) {
  const MovieContents movie = Parsed(BandsMovie());
  RenderOptions options;
  options.Scale = 3;
  options.Outline = true;
  const RecordRect& rect = movie.Records[2].Rect;  // 24 by 6 at 16, 8
  const SubframeCanvas canvas = CanvasAfter(movie, 2);
  const IndexedImage image = ComposeFrame(canvas, &rect, options);
  ASSERT_EQ(image.Width, 192);
  ASSERT_EQ(image.Height, 120);
  std::vector<uint8_t> bits;
  // One entry for each movie pixel, 64 to a row, which is why the enlarged coordinates are divided
  // by 3 before the lookup.
  CanvasDarkBits(canvas, bits);
  int outline = 0;
  for (int y = 0; y < 120; ++y) {
    for (int x = 0; x < 192; ++x) {
      const uint8_t p = image.Pixels[size_t(y) * 192 + x];
      // The rectangle times 3: columns 16 to 39 become 48 to 119 and rows 8 to 13 become 24 to 41.
      // The outline lies inside these limits and is one enlarged pixel thick, not a block of
      // three.
      const bool insideX = x >= 48 && x < 120, insideY = y >= 24 && y < 42;
      const bool edge = insideX && insideY && (x == 48 || x == 119 || y == 24 || y == 41);
      outline += p == kOutlineIndex;
      if (edge) {
        ASSERT_EQ(p, kOutlineIndex) << x << "," << y;
      } else {
        ASSERT_EQ(p, bits[size_t(y / 3) * 64 + x / 3]) << x << "," << y;
      }
    }
  }
  // Two sides of 72 and two of 18, less the four corners that were counted twice: 176 pixels.
  EXPECT_EQ(outline, 2 * (72 + 18) - 4);
}

TEST(Render, SubframesStandSideBySideWithGaps) {
  // Subframe k dark only in the band of byte column k.
  const SubframeFill fill = [](int k, int, int b) -> uint8_t { return b == k ? 0xFF : 0; };
  // 40 pixels are five byte columns, so the fifth band stays light in all four subframes.
  MovieBytes m(40, 40);
  m.Record(0, 0, 40, 40, fill);
  const MovieContents movie = Parsed(m);
  RenderOptions options;
  options.Scale = 2;
  options.Subframes = true;
  const IndexedImage image = ComposeFrame(CanvasAfter(movie, 0), nullptr, options);
  // Four panels of 40 * 2 pixels and three gaps of 2, one movie pixel at this scale: 326.
  ASSERT_EQ(image.Width, 4 * 80 + 3 * 2);
  ASSERT_EQ(image.Height, 80);
  for (int y = 0; y < 80; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      // Panel and gap together take 82 columns. At x = 100 the panel is 1 and within is 18; bands
      // are 16 wide, so this is band 1 of panel 1, which must be dark. Columns 80 and 81 of each
      // stretch are the gap.
      const int panel = x / 82, within = x % 82;
      const uint8_t p = image.Pixels[size_t(y) * image.Width + x];
      if (within >= 80) {
        ASSERT_EQ(p, kGapIndex) << x;
      } else {
        // A panel shows a single subframe, so its pixels are fully dark or fully light and the
        // weights play no part.
        ASSERT_EQ(p, within / 16 == panel ? kAllDark : kAllLight) << x << "," << y;
      }
    }
  }
}

TEST(GifDelays, AlternateSoThatTheTotalStaysRight) {
  // GIF delays are whole hundredths of a second, and 126 ms is 12.6 of them. Each delay is the
  // difference between two rounded end times: the records end at 12.6, 25.2 and 37.8, rounded to
  // 13, 25 and 38, which gives 13, 12 and 13.
  const std::vector<int> first = {13, 12, 13, 12, 13, 13, 12, 13, 12, 13};
  for (size_t k = 0; k < first.size(); ++k) EXPECT_EQ(GifRecordDelay(int64_t(k), 126), first[k]);
  int64_t total = 0;
  // 28600 records last a little over an hour. A fixed delay of 13 would run about 114 seconds late
  // by then, so the running total is compared with the rounded true time after each record.
  for (int64_t k = 0; k < 28600; ++k) {
    const int d = GifRecordDelay(k, 126);
    ASSERT_TRUE(d == 12 || d == 13) << k;
    total += d;
    ASSERT_EQ(total, ((k + 1) * 126 + 5) / 10) << k;
  }
}

// The GIF, decoded and painted frame over frame as a viewer does, shows
// each record's picture, at the record's delay, and loops.
TEST(Gif, ShowsEveryRecordAtItsDelay) {
  const MovieContents movie = Parsed(BandsMovie());
  RenderOptions options;
  options.Scale = 2;
  options.Outline = true;
  const Palette palette = MakePalette(options.Weights);
  const ScratchFolder folder;
  const auto path = folder / "bands.gif";
  GifMovie gif;
  std::vector<IndexedImage> expected;
  Result<> written;
  // The file is opened at record 0, when the first image gives the size. Once a step fails, the
  // tests of written skip further frames, so the first error is still there for the check below.
  RenderRecords(movie, options, [&](int64_t record, const IndexedImage& image) {
    if (record == 0) written = OpenGifMovie(gif, path.string(), image.Width, image.Height, palette);
    if (written) written = AddGifFrame(gif, image, GifRecordDelay(record, 126));
    expected.push_back(image);
    return written.Ok();
  });
  ASSERT_EQ(written.Error(), "");
  // Closing has to come before ReadGif, which needs the finished file.
  ASSERT_EQ(CloseGifMovie(gif).Error(), "");

  GifFrames frames;
  ASSERT_TRUE(ReadGif(path, frames));
  EXPECT_TRUE(frames.Loops);
  // The first five delays of the GifDelays test, since the fixture has five records.
  EXPECT_EQ(frames.Delays, (std::vector<int>{13, 12, 13, 12, 13}));
  ASSERT_EQ(frames.Frames.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const IndexedImage& want = expected[i];
    ASSERT_EQ(frames.Frames[i].Width, want.Width);
    for (int y = 0; y < want.Height; ++y) {
      for (int x = 0; x < want.Width; ++x) {
        // Compares colors, not indexes: ReadGif returns RGB, and it paints each frame's rectangle
        // over the canvas so far, so a frame that stores just a part of the picture can still
        // match.
        const Rgb c = palette[want.Pixels[size_t(y) * want.Width + x]];
        const uint8_t* p = frames.Frames[i].At(x, y);
        ASSERT_EQ(p[0], c.R) << "frame " << i << " at " << x << "," << y;
        ASSERT_EQ(p[1], c.G);
        ASSERT_EQ(p[2], c.B);
      }
    }
  }
}

TEST(Output, ProblemsNameTheFile) {
  // Size and pixel count agree (8 * 2 = 16), which leaves the folder that does not exist as the
  // reason for the failure. Both writers must put the full path into their message.
  const IndexedImage image{8, 2, std::vector<uint8_t>(16, 0)};
  const Palette palette = MakePalette(SubframeWeights{});
  const ScratchFolder folder;
  const std::string missing = (folder / "no-such-folder" / "x.png").string();
  const Result<> png = WritePalettePng(missing, image, palette);
  EXPECT_FALSE(png);
  EXPECT_NE(png.Error().find(missing), std::string::npos);
  GifMovie gif;
  const std::string gifPath = (folder / "no-such-folder" / "x.gif").string();
  const Result<> opened = OpenGifMovie(gif, gifPath, 8, 2, palette);
  EXPECT_FALSE(opened);
  EXPECT_NE(opened.Error().find(gifPath), std::string::npos);
}

}  // namespace
}  // namespace brisklet
