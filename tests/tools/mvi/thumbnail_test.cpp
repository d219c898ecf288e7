// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-mvi thumbnail: which record it shows, the picture's size and its
// pixels against render's picture of the same record, that a bad movie or a
// bad command line leaves no file behind, and that the picture goes into the
// very file a desktop's thumbnailer holds open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "tests/tools/mvi/mvi_test_support.h"
#include "tools/brisklet-mvi/mvi_thumbnail.h"

namespace brisklet {
namespace {

using namespace test;

const std::string kTool = BRISKLET_MVI;

// The bands, then small records that each leave a mark of their own, so that
// the picture after record k differs from the one after any other record.
MovieBytes MarkedMovie(int records) {
  MovieBytes m(64, 40);
  m.Record(0, 0, 64, 40, BandsFill());
  for (int i = 1; i < records; ++i) m.Level(8 * (i % 8), 2 * (i % 20), 8, 2, (i * 3 + 1) % 8);
  return m;
}

class Thumbnail : public testing::Test {
 protected:
  ToolRun Tool(const std::string& args, const std::string& prefix = "") {
    return RunCommand(prefix + kTool + " " + args, dir);
  }
  // The files in the folder, besides the caught output of the last run.
  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
      const std::string name = e.path().filename().string();
      if (name != "stdout.txt" && name != "stderr.txt") names.insert(name);
    }
    return names;
  }
  // render's blended picture after record k, one pixel a movie pixel.
  RgbPicture Rendered(const std::string& movie, size_t k) {
    const ToolRun r = Tool("render --scale 1 --png rendered " + movie);
    EXPECT_EQ(r.Status, 0) << r.Err;
    char name[40];
    std::snprintf(name, sizeof name, "record-%05zu.png", k);
    RgbPicture picture;
    EXPECT_TRUE(ReadPng(dir / "rendered" / name, picture));
    std::filesystem::remove_all(dir / "rendered");
    return picture;
  }
  ScratchFolder scratch;
  const std::filesystem::path dir = scratch.Path();
};

TEST(ThumbnailRecord, IsTheRecordPlayingATenthOfTheWayIn) {
  const size_t cases[][2] = {{1, 0}, {9, 0}, {10, 1}, {19, 1}, {20, 2}, {25, 2}, {1000, 100}};
  for (const auto& c : cases) EXPECT_EQ(ThumbnailRecord(c[0]), c[1]) << c[0] << " records";
}

// A stream over bytes in memory, handed out in small pieces.
MovieByteSource BytesFrom(const std::vector<uint8_t>& bytes, size_t offset) {
  return [&bytes, at = offset](uint8_t* into, size_t room) mutable -> int64_t {
    const size_t n = std::min({room, size_t{97}, bytes.size() - std::min(at, bytes.size())});
    std::memcpy(into, bytes.data() + at, n);
    at += n;
    return static_cast<int64_t>(n);
  };
}

// The canvas of the movie in memory after records 0 to last.
SubframeCanvas CanvasAfter(const std::vector<uint8_t>& bytes, size_t last) {
  MovieContents movie;
  movie.Bytes = bytes;
  EXPECT_TRUE(ParseMovie(movie).ok());
  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  for (size_t i = 0; i <= last; ++i) ApplyFrameRecord(canvas, movie.Records.at(i));
  return canvas;
}

// The two walks come to the canvas that the whole movie in memory gives.
TEST(FindThumbnailCanvas, IsTheCanvasAfterTheRecordATenthOfTheWayIn) {
  for (int records : {1, 9, 10, 11, 25, 99, 100, 257}) {
    SCOPED_TRACE(std::to_string(records) + " records");
    const std::vector<uint8_t> bytes = MarkedMovie(records).Bytes;
    MovieStream stream;
    ASSERT_TRUE(StartMovieStream(stream, BytesFrom(bytes, 0)).ok());
    SubframeCanvas canvas;
    int64_t counted = 0;
    const ReadResult r = FindThumbnailCanvas(
        stream, [&](int64_t offset) { return BytesFrom(bytes, static_cast<size_t>(offset)); },
        canvas, counted);
    ASSERT_TRUE(r.ok()) << to_string(r.Error);
    EXPECT_EQ(counted, records);
    const SubframeCanvas want = CanvasAfter(bytes, ThumbnailRecord(records));
    for (int k = 0; k < 4; ++k) EXPECT_EQ(canvas.Plane[k], want.Plane[k]) << "subframe " << k;
  }
}

// A movie cut between the walks is a fault, not a picture of what is left.
TEST(FindThumbnailCanvas, AMovieCutBetweenTheWalksIsAFault) {
  const std::vector<uint8_t> bytes = MarkedMovie(30).Bytes;
  const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 16 + 1284 + 2 * 12);
  MovieStream stream;
  ASSERT_TRUE(StartMovieStream(stream, BytesFrom(bytes, 0)).ok());
  SubframeCanvas canvas;
  int64_t counted = 0;
  const ReadResult r = FindThumbnailCanvas(
      stream, [&](int64_t offset) { return BytesFrom(cut, static_cast<size_t>(offset)); }, canvas,
      counted);
  EXPECT_EQ(r.Error, ReadError::RecordCut);
  EXPECT_EQ(r.Record, 3);
}

struct SizeCase {
  const char* Size;  // the --size argument, or empty for none
  int Width, Height;
};

class ThumbnailSize : public Thumbnail, public testing::WithParamInterface<SizeCase> {};

// At a whole factor every pixel is a sharp copy of one movie pixel; below the
// movie's size each is one movie pixel, evenly spaced.
TEST_P(ThumbnailSize, FitsTheLongerSideWithSquareSharpPixels) {
  const SizeCase& c = GetParam();
  for (int records : {1, 20, 25}) {
    SCOPED_TRACE(std::to_string(records) + " records");
    WriteBytes(dir / "movie.mvi", MarkedMovie(records).Bytes);
    const std::string size = *c.Size ? std::string("--size ") + c.Size + " " : "";
    const ToolRun r = Tool("thumbnail " + size + "movie.mvi out.png");
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(r.Out + r.Err, "");
    RgbPicture thumb;
    ASSERT_TRUE(ReadPng(dir / "out.png", thumb));
    ASSERT_EQ(thumb.Width, c.Width);
    ASSERT_EQ(thumb.Height, c.Height);
    const RgbPicture movie = Rendered("movie.mvi", ThumbnailRecord(records));
    ASSERT_EQ(movie.Width, 64);
    for (int y = 0; y < thumb.Height; ++y) {
      for (int x = 0; x < thumb.Width; ++x) {
        const int fromX =
            thumb.Width >= 64 ? x / (thumb.Width / 64) : (2 * x + 1) * 64 / (2 * thumb.Width);
        const int fromY =
            thumb.Height >= 40 ? y / (thumb.Height / 40) : (2 * y + 1) * 40 / (2 * thumb.Height);
        ASSERT_EQ(std::vector<uint8_t>(thumb.At(x, y), thumb.At(x, y) + 3),
                  std::vector<uint8_t>(movie.At(fromX, fromY), movie.At(fromX, fromY) + 3))
            << "at " << x << ", " << y;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ThumbnailSize,
                         testing::Values(SizeCase{"", 128, 80}, SizeCase{"128", 128, 80},
                                         SizeCase{"256", 256, 160}, SizeCase{"255", 192, 120},
                                         SizeCase{"64", 64, 40}, SizeCase{"127", 64, 40},
                                         SizeCase{"1024", 1024, 640}, SizeCase{"32", 32, 20},
                                         SizeCase{"63", 63, 39}, SizeCase{"1", 1, 1}),
                         [](const auto& c) {
                           return *c.param.Size ? std::string("Size") + c.param.Size
                                                : std::string("NoSize");
                         });

// The shades are the blend of the subframe table: the thumbnail of the
// standard fixture shows band b in the shade of gray level b.
TEST_F(Thumbnail, ShowsEachGrayLevelInItsBlendedShade) {
  WriteBytes(dir / "bands.mvi", BandsMovie().Bytes);
  ASSERT_EQ(Tool("thumbnail --size 64 bands.mvi out.png").Status, 0);
  RgbPicture thumb;
  ASSERT_TRUE(ReadPng(dir / "out.png", thumb));
  for (int level = 0; level < 8; ++level) {
    // Row 20 is below every later record of the fixture but the last.
    for (int parity = 0; parity < 2; ++parity) {
      EXPECT_EQ(thumb.At(8 * level + parity, 20)[0], kLevelShade2To1[level][parity])
          << "level " << level;
    }
  }
}

struct BadMovieCase {
  const char* Name;
  std::vector<uint8_t> Bytes;  // empty: no movie file at all
};

std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

std::vector<uint8_t> Changed(std::vector<uint8_t> bytes, size_t at, uint8_t value) {
  bytes[at] = value;
  return bytes;
}

class ThumbnailBadMovie : public Thumbnail, public testing::WithParamInterface<BadMovieCase> {};

// Nothing is written, and a picture already there is kept as it was.
TEST_P(ThumbnailBadMovie, FailsAndWritesNothing) {
  if (!GetParam().Bytes.empty()) WriteBytes(dir / "movie.mvi", GetParam().Bytes);
  WriteBytes(dir / "old.png", {'o', 'l', 'd'});
  const std::set<std::string> before = Files();
  for (const char* out : {"out.png", "old.png"}) {
    SCOPED_TRACE(out);
    const ToolRun r = Tool(std::string("thumbnail movie.mvi ") + out);
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("movie.mvi"), std::string::npos) << r.Err;
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(ReadText(dir / "old.png"), "old");
  }
}

const std::vector<uint8_t> kBands = BandsMovie().Bytes;

INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailBadMovie,
    testing::Values(BadMovieCase{"NoFile", {}}, BadMovieCase{"HeaderOnly", Cut(kBands, 16)},
                    BadMovieCase{"HeaderCut", Cut(kBands, 10)},
                    BadMovieCase{"BadSignature", Changed(kBands, 1, 'X')},
                    BadMovieCase{"BadWidth", Changed(kBands, 4, 60)},
                    BadMovieCase{"CutInsideTheFirstRecord", Cut(kBands, 16 + 100)},
                    BadMovieCase{"CutInsideALaterRecord", Cut(kBands, kBands.size() - 1)},
                    BadMovieCase{"RectangleOutside", Changed(kBands, 16 + 0, 8)},
                    BadMovieCase{"FirstRecordNotWhole",
                                 MovieBytes(64, 40).Level(0, 0, 8, 2, 3).Bytes}),
    [](const auto& c) { return std::string(c.param.Name); });

TEST_F(Thumbnail, AMovieCutAfterSubframeTwoStillShows) {
  MovieBytes m = MarkedMovie(1);
  m.Level(0, 0, 64, 40, 7, 2);
  WriteBytes(dir / "movie.mvi", m.Bytes);
  const ToolRun r = Tool("thumbnail movie.mvi out.png");
  EXPECT_EQ(r.Status, 0) << r.Err;
  RgbPicture thumb;
  EXPECT_TRUE(ReadPng(dir / "out.png", thumb));
}

TEST_F(Thumbnail, RefusesToWriteOverTheMovieOrIntoAMissingFolder) {
  WriteBytes(dir / "movie.mvi", kBands);
  struct {
    const char* Out;
    const char* Says;
  } cases[] = {
      {"movie.mvi", "is the movie"}, {"no/such/out.png", "no/such/out.png"}, {".", "folder"}};
  for (const auto& c : cases) {
    const ToolRun r = Tool(std::string("thumbnail movie.mvi ") + c.Out);
    EXPECT_EQ(r.Status, 1) << c.Out;
    EXPECT_NE(r.Err.find(c.Says), std::string::npos) << r.Err;
    EXPECT_EQ(Files(), std::set<std::string>{"movie.mvi"});
    EXPECT_EQ(ReadBytes(dir / "movie.mvi"), kBands);
  }
}

// A desktop's thumbnailer (tumbler) makes the output file, keeps it open,
// and reads the picture through that handle: the PNG goes into that very
// file, which keeps its mode and its other names.
TEST_F(Thumbnail, WritesIntoTheFileTheCallerHoldsOpen) {
  WriteBytes(dir / "movie.mvi", kBands);
  for (const char* before : {"", "an older and longer picture"}) {
    SCOPED_TRACE(std::string("before: '") + before + "'");
    WriteText(dir / "out.png", before);
    ASSERT_EQ(::chmod((dir / "out.png").c_str(), 0640), 0);
    std::filesystem::remove(dir / "link.png");
    std::filesystem::create_hard_link(dir / "out.png", dir / "link.png");
    const int held = ::open((dir / "out.png").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    const ToolRun r = Tool("thumbnail movie.mvi out.png");
    EXPECT_EQ(r.Status, 0) << r.Err;
    std::vector<uint8_t> read(1 << 16);
    const ssize_t n = ::pread(held, read.data(), read.size(), 0);
    ::close(held);
    ASSERT_GT(n, 8);
    read.resize(static_cast<size_t>(n));
    EXPECT_EQ(read, ReadBytes(dir / "out.png"));
    EXPECT_EQ(std::memcmp(read.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(ReadBytes(dir / "link.png"), read);
    struct stat info;
    ASSERT_EQ(::stat((dir / "out.png").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
  }
}

// A write that fails (past the file size limit) leaves the output as it was
// or empty, never a part of a picture, and no temporary file.
TEST_F(Thumbnail, AFailedWriteLeavesTheOutputAsItWasOrEmpty) {
  WriteBytes(dir / "movie.mvi", MarkedMovie(25).Bytes);
  for (const char* before : {static_cast<const char*>("old"), static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(before ? "an output there" : "no output yet");
    std::filesystem::remove(dir / "out.png");
    if (before) WriteText(dir / "out.png", before);
    const ToolRun r = Tool("thumbnail --size 4096 movie.mvi out.png", "ulimit -f 4 && ");
    EXPECT_EQ(r.Status, 1);
    EXPECT_NE(r.Err.find("out.png: File too large"), std::string::npos) << r.Err;
    if (before) {
      const std::string now = ReadText(dir / "out.png");
      EXPECT_TRUE(now == before || now.empty()) << now.size() << " bytes";
      EXPECT_EQ(Files(), (std::set<std::string>{"movie.mvi", "out.png"}));
    } else {
      EXPECT_EQ(Files(), std::set<std::string>{"movie.mvi"});
    }
  }
}

// The longest name a folder takes, 255 bytes, less a few: the temporary file
// of a new output must fit as well.
TEST_F(Thumbnail, WritesANewOutputOfALongName) {
  WriteBytes(dir / "movie.mvi", kBands);
  const std::string name = std::string(246, 'n') + "\xc3\xa9.png";  // 252 bytes
  const ToolRun r = Tool("thumbnail movie.mvi '" + name + "'");
  EXPECT_EQ(r.Status, 0) << r.Err;
  RgbPicture thumb;
  EXPECT_TRUE(ReadPng(dir / name, thumb));
  EXPECT_EQ(Files(), (std::set<std::string>{"movie.mvi", name}));
}

// Read twice, a movie must come from a file: a pipe is refused.
TEST_F(Thumbnail, RefusesAPipe) {
  WriteBytes(dir / "movie.mvi", kBands);
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
  const ToolRun r = Tool("thumbnail pipe out.png", "{ cat movie.mvi >pipe 2>/dev/null & } && ");
  EXPECT_EQ(r.Status, 1);
  EXPECT_NE(r.Err.find("pipe: it is a pipe or a device"), std::string::npos) << r.Err;
  EXPECT_EQ(Files(), (std::set<std::string>{"movie.mvi", "pipe"}));
}

// Walked, not held: a movie larger than the program's whole address space.
// Sanitizer builds need far more address space of their own and skip this.
#if !defined(__SANITIZE_ADDRESS__)
TEST_F(Thumbnail, AMovieLargerThanTheAddressSpaceLimit) {
  const MovieBytes one = MovieBytes(96, 80).Whole(3);
  {
    std::ofstream out(dir / "big.mvi", std::ios::binary);
    out.write(reinterpret_cast<const char*>(one.Bytes.data()), 16);
    std::vector<uint8_t> block;
    for (int i = 0; i < 256; ++i)
      block.insert(block.end(), one.Bytes.begin() + 16, one.Bytes.end());
    for (int i = 0; i < 300; ++i) {  // 300 * 256 * 3844 bytes: 295 MB
      out.write(reinterpret_cast<const char*>(block.data()), std::streamsize(block.size()));
    }
  }
  const ToolRun r = Tool("thumbnail big.mvi out.png", "ulimit -v 250000 && ");
  EXPECT_EQ(r.Status, 0) << r.Err;
  RgbPicture thumb;
  EXPECT_TRUE(ReadPng(dir / "out.png", thumb));
}
#endif

TEST_F(Thumbnail, TellsWhatIsWrongWithTheCommandLine) {
  WriteBytes(dir / "movie.mvi", kBands);
  const char* cases[] = {"",
                         "movie.mvi",
                         "movie.mvi a.png b.png",
                         "--size 0 movie.mvi out.png",
                         "--size 4097 movie.mvi out.png",
                         "--size x movie.mvi out.png",
                         "--size movie.mvi out.png",
                         "--size 64 --size 64 movie.mvi out.png",
                         "--scale 2 movie.mvi out.png",
                         "- out.png",
                         "movie.mvi -"};
  for (const char* args : cases) {
    const ToolRun r = Tool(std::string("thumbnail ") + args);
    EXPECT_EQ(r.Status, 2) << args;
    EXPECT_NE(r.Err.find("usage:"), std::string::npos) << args;
    EXPECT_EQ(Files(), std::set<std::string>{"movie.mvi"}) << args;
  }
}

}  // namespace
}  // namespace brisklet
