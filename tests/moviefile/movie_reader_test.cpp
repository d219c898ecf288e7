// SPDX-License-Identifier: GPL-3.0-or-later
// The movie reader: the header and record checks, the cut last record, the
// walk over a whole file, reading files in pieces, the caps, and the
// subframe canvases.
#include "moviefile/movie_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <thread>

#include "moviefile/movie_format.h"
#include "moviefile/movie_writer.h"
#include "tests/moviefile/movie_bytes.h"
#include "tests/moviefile/temp_folder.h"

namespace brisklet {
namespace {

using test::MovieBytes;

// A folder of the test's own, removed when the test ends.
struct ReaderFolder : test::TempFolder {
  ReaderFolder() : TempFolder("brisklet-reader-") {}
};

// Reads a movie from a pipe while feed, on a thread of its own, puts the
// bytes into it; the pipe closes when feed returns. It is opened before the
// reader, which takes a pipe without a writer for an empty one.
ReadResult ReadThroughPipe(MovieContents& movie, const std::function<void(int fd)>& feed) {
  // The folder is removed when this function returns, so the pipe's path must not be needed after
  // the read. The bytes that were read live on in movie, which belongs to the caller.
  const ReaderFolder folder;
  const auto fifo = folder / "pipe.mvi";
  // Returned when the pipe cannot be set up, so that a caller's check of ok() stops the test
  // instead of looking at an unread movie.
  ReadResult failed;
  failed.Error = ReadError::CannotOpen;
  if (::mkfifo(fifo.c_str(), 0600) != 0) {
    ADD_FAILURE() << "mkfifo: " << std::strerror(errno);
    return failed;
  }
  // A write-only open of a FIFO waits until somebody opens it for reading, and here the reader
  // only starts later on this same thread. On Linux, O_RDWR returns at once and counts as a
  // writer.
  const int fd = ::open(fifo.c_str(), O_RDWR);
  if (fd < 0) {
    ADD_FAILURE() << "open: " << std::strerror(errno);
    return failed;
  }
  // Feeding needs its own thread because a pipe holds a limited number of bytes: a longer feed
  // blocks until ReadMovieFile drains it. Closing fd after the feed is what gives the reader its
  // end of file; without it the read would wait forever.
  std::thread writer([&] {
    feed(fd);
    ::close(fd);
  });
  const ReadResult r = ReadMovieFile(fifo.string(), movie);
  // The lambda refers to feed and fd on this stack frame, and destroying a thread that is still
  // joinable ends the process, so the join must come before the return.
  writer.join();
  return r;
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Parses bytes from memory. The movie is reset first so that records of an earlier call cannot
// pass for results of this one. The record views in movie point into movie.Bytes, so they hold
// only as long as that vector is left unchanged.
ReadResult Parse(const std::vector<uint8_t>& bytes, MovieContents& movie) {
  movie = MovieContents{};
  movie.Bytes = bytes;
  return ParseMovie(movie);
}

// ---- header ----

struct HeaderCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  ReadError Error;
  // The file position the fault must name: the index of the wrong byte, or 0 when the header is
  // merely too short.
  int64_t Offset;
};

// Gives the header of a 96 by 72 movie with the byte at index at replaced, then cut to size bytes.
// With at = -1 nothing is replaced. Header(9, 17, 12) is twelve bytes long and has 17 where byte 9
// should be 16.
std::vector<uint8_t> Header(int at = -1, uint8_t value = 0, size_t size = 16) {
  std::vector<uint8_t> h = MovieBytes(96, 72).Bytes;
  if (at >= 0) h[static_cast<size_t>(at)] = value;
  h.resize(size);
  return h;
}

class HeaderTest : public testing::TestWithParam<HeaderCase> {};

// A header fault belongs to no record, hence the record number -1, which also holds for a good
// header.
TEST_P(HeaderTest, ReportsTheFirstWrongByte) {
  const HeaderCase& c = GetParam();
  MovieHeaderInfo header;
  const ReadResult r = ReadMovieHeader(c.Bytes.data(), c.Bytes.size(), header);
  EXPECT_EQ(r.Error, c.Error) << to_string(r.Error);
  EXPECT_EQ(r.Offset, c.Offset);
  EXPECT_EQ(r.Record, -1);
}

// Wrong content outranks missing length: the five bytes of a GIF signature give BadSignature at 0,
// and twelve bytes with a wrong byte 9 give BadHeaderByte at 9. HeaderCut is left for a header
// that is right as far as it goes, such as the first fifteen bytes of a good one.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeaderTest,
    testing::Values(
        HeaderCase{"Good", Header(), ReadError::None, 0},
        HeaderCase{"Empty", {}, ReadError::HeaderCut, 0},
        HeaderCase{"FifteenBytes", Header(-1, 0, 15), ReadError::HeaderCut, 0},
        HeaderCase{"ShortFileOfAnotherKind", {'G', 'I', 'F', '8', '9'}, ReadError::BadSignature, 0},
        HeaderCase{"SignatureLastLetter", Header(2, 'X'), ReadError::BadSignature, 2},
        HeaderCase{"LowerCaseSignature", Header(0, 'b'), ReadError::BadSignature, 0},
        HeaderCase{"Byte3", Header(3, 2), ReadError::BadHeaderByte, 3},
        HeaderCase{"Byte7", Header(7, 1), ReadError::BadHeaderByte, 7},
        HeaderCase{"Byte8", Header(8, 255), ReadError::BadHeaderByte, 8},
        HeaderCase{"Byte9", Header(9, 0), ReadError::BadHeaderByte, 9},
        HeaderCase{"Byte10", Header(10, 1), ReadError::BadHeaderByte, 10},
        HeaderCase{"Byte15", Header(15, 1), ReadError::BadHeaderByte, 15},
        HeaderCase{"WrongByteBeforeCut", Header(9, 17, 12), ReadError::BadHeaderByte, 9},
        HeaderCase{"WidthNotStepOf8", Header(4, 41), ReadError::BadWidth, 4},
        HeaderCase{"WidthTooLarge", Header(4, 104), ReadError::BadWidth, 4},
        HeaderCase{"HeightNotStepOf4", Header(5, 42), ReadError::BadHeight, 5},
        HeaderCase{"HeightTooSmall", Header(5, 36), ReadError::BadHeight, 5},
        HeaderCase{"Delay", Header(6, 17), ReadError::BadFrameDelay, 6}),
    [](const testing::TestParamInfo<HeaderCase>& p) { return std::string(p.param.Name); });

// Tries all 256 values of the width byte and of the height byte, each time with the other one
// valid. Widths go from 40 to 96 in steps of 8 and heights from 40 to 80 in steps of 4, so 44 is a
// good height but a bad width.
TEST(HeaderSizes, TakeExactlyTheAllowedWidthsAndHeights) {
  const std::vector<int> widths = {40, 48, 56, 64, 72, 80, 88, 96};
  std::vector<int> heights;
  for (int h = 40; h <= 80; h += 4) heights.push_back(h);
  for (int v = 0; v < 256; ++v) {
    MovieHeaderInfo header;
    const auto w = static_cast<uint8_t>(v);
    const bool widthOk = std::count(widths.begin(), widths.end(), v) == 1;
    const bool heightOk = std::count(heights.begin(), heights.end(), v) == 1;
    // The vector that Header returns lives until the end of the full expression, so the pointer
    // from data() is still good during the call.
    EXPECT_EQ(ReadMovieHeader(Header(4, w).data(), 16, header).ok(), widthOk) << v;
    EXPECT_EQ(ReadMovieHeader(Header(5, w).data(), 16, header).ok(), heightOk) << v;
  }
  MovieHeaderInfo header;
  // Width and height differ here, so a reader that swapped bytes 4 and 5 would be noticed.
  const std::vector<uint8_t> h = MovieBytes(88, 44).Bytes;
  ASSERT_TRUE(ReadMovieHeader(h.data(), h.size(), header).ok());
  EXPECT_EQ(header.Width, 88);
  EXPECT_EQ(header.Height, 44);
  EXPECT_EQ(header.FrameDelayCode, 18);
}

// ---- one record ----

struct RecordCase {
  const char* Name;
  std::vector<uint8_t> Prefix;  // as many of the four bytes as the file holds
  size_t Body;                  // bytes after the prefix
  ReadError Error;
  // Which byte of the prefix is to blame: 0 left, 1 top, 2 width, 3 height. A rectangle outside
  // the picture is blamed on left or top when it starts at the edge, and on width or height when
  // only its far side goes over: left 88 and width 16 end at 104, past 96, which gives 2. Records
  // that are too short give 0, their own start.
  int64_t OffsetInRecord;
  bool Cut;
};

class RecordTest : public testing::TestWithParam<RecordCase> {};

// Each case is one record right after a header. The call gets the arbitrary record number 7, which
// must come back unchanged in a fault, and the fault's offset must be counted from the start of
// the file, so 16 is added to the offset within the record.
TEST_P(RecordTest, ChecksTheRectangleAndTheLength) {
  const RecordCase& c = GetParam();
  std::vector<uint8_t> bytes = Header();
  bytes.insert(bytes.end(), c.Prefix.begin(), c.Prefix.end());
  bytes.resize(bytes.size() + c.Body, 0x5A);
  // The sizes are given directly instead of being read from the bytes, so these cases depend on
  // the record check alone.
  MovieHeaderInfo header{96, 72, 18};
  FrameRecordView record;
  size_t next = 0;
  const ReadResult r = ReadFrameRecord(bytes.data(), bytes.size(), 16, 7, header, record, next);
  EXPECT_EQ(r.Error, c.Error) << to_string(r.Error);
  if (!r.ok()) {
    EXPECT_EQ(r.Offset, 16 + c.OffsetInRecord);
    EXPECT_EQ(r.Record, 7);
    return;
  }
  EXPECT_EQ(record.Cut, c.Cut);
  EXPECT_EQ(record.Offset, 16);
  // The good cases hold exactly one record, so the place of the next one is the end of the bytes.
  EXPECT_EQ(next, bytes.size());
  // One bit a pixel: width / 8 bytes a row times the height. The whole picture gives 96 / 8 * 72 =
  // 864.
  EXPECT_EQ(record.SubframeBytes, c.Prefix[2] / 8 * c.Prefix[3]);
  // The first subframe follows the 16 header bytes and the 4 prefix bytes, and the others follow
  // it without gaps. The views point into the given bytes; nothing is copied.
  EXPECT_EQ(record.Subframe[0], bytes.data() + 20);
  EXPECT_EQ(record.Subframe[1], bytes.data() + 20 + record.SubframeBytes);
  // In a cut record subframes 3 and 4 are null, so code that walks the four pointers has to test
  // them before use.
  EXPECT_EQ(record.Subframe[2] == nullptr, c.Cut);
  EXPECT_EQ(record.Subframe[3] == nullptr, c.Cut);
}

// n is 2 for an 8 by 2 rectangle and 864 for the whole 96 by 72 picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordTest,
    testing::Values(
        RecordCase{"Smallest", {88, 70, 8, 2}, 8, ReadError::None, 0, false},
        RecordCase{"Whole", {0, 0, 96, 72}, 4 * 864, ReadError::None, 0, false},
        RecordCase{"CutAfterSubframe2", {0, 0, 96, 72}, 2 * 864, ReadError::None, 0, true},
        RecordCase{"SmallestCut", {0, 0, 8, 2}, 4, ReadError::None, 0, true},
        RecordCase{"LeftNotMultipleOf8", {4, 0, 8, 2}, 8, ReadError::BadRectLeft, 0, false},
        RecordCase{"LeftAtRightEdge", {96, 0, 8, 2}, 8, ReadError::RectOutside, 0, false},
        RecordCase{"TopOdd", {0, 3, 8, 2}, 8, ReadError::BadRectTop, 1, false},
        RecordCase{"TopAtBottom", {0, 72, 8, 2}, 8, ReadError::RectOutside, 1, false},
        RecordCase{"WidthZero", {0, 0, 0, 2}, 8, ReadError::BadRectWidth, 2, false},
        RecordCase{"WidthNotMultipleOf8", {0, 0, 12, 2}, 8, ReadError::BadRectWidth, 2, false},
        RecordCase{"PastRightEdge", {88, 0, 16, 2}, 16, ReadError::RectOutside, 2, false},
        RecordCase{"HeightZero", {0, 0, 8, 0}, 8, ReadError::BadRectHeight, 3, false},
        RecordCase{"HeightOdd", {0, 0, 8, 3}, 12, ReadError::BadRectHeight, 3, false},
        RecordCase{"PastBottom", {0, 70, 8, 4}, 16, ReadError::RectOutside, 3, false},
        RecordCase{"LargestBytes", {255, 255, 255, 255}, 0, ReadError::BadRectLeft, 0, false},
        RecordCase{"PrefixCut", {0, 0, 8}, 0, ReadError::RectPrefixCut, 0, false},
        RecordCase{"NoSubframe", {0, 0, 8, 2}, 0, ReadError::RecordCut, 0, false},
        RecordCase{"OneSubframe", {0, 0, 8, 2}, 2, ReadError::RecordCut, 0, false},
        RecordCase{"ByteShortOfTwo", {0, 0, 96, 72}, 2 * 864 - 1, ReadError::RecordCut, 0, false},
        RecordCase{"ByteOverTwo", {0, 0, 96, 72}, 2 * 864 + 1, ReadError::RecordCut, 0, false},
        RecordCase{"ByteShortOfFour", {0, 0, 96, 72}, 4 * 864 - 1, ReadError::RecordCut, 0, false}),
    [](const testing::TestParamInfo<RecordCase>& p) { return std::string(p.param.Name); });

// The start lies 84 bytes beyond the 16 that exist. In size_t, 16 - 100 wraps to a huge number, so
// a length check by plain subtraction would find plenty of bytes and read outside the buffer.
TEST(Record, OffsetPastTheEndIsACutPrefix) {
  const std::vector<uint8_t> bytes = Header();
  MovieHeaderInfo header{96, 72, 18};
  FrameRecordView record;
  size_t next = 0;
  const ReadResult r = ReadFrameRecord(bytes.data(), bytes.size(), 100, 0, header, record, next);
  EXPECT_EQ(r.Error, ReadError::RectPrefixCut);
}

// ---- the whole movie ----

TEST(ParseMovie, WalksRecordsBackToBack) {
  // The second record sits in the bottom right corner: 56 + 8 = 64 and 38 + 2 = 40 touch the edges
  // without crossing them.
  const MovieBytes m = MovieBytes(64, 40).Whole(3).Level(56, 38, 8, 2, 0).Level(16, 8, 24, 6, 7);
  MovieContents movie;
  ASSERT_TRUE(Parse(m.Bytes, movie).ok());
  EXPECT_EQ(movie.Header.Width, 64);
  EXPECT_EQ(movie.Header.Height, 40);
  ASSERT_EQ(movie.Records.size(), 3u);
  // Prefix plus four subframes of 8 bytes by 40 rows: 1284. The 8 by 2 record takes 4 + 4 * 2 =
  // 12, so the three records start at 16, 1300 and 1312.
  const int64_t whole = 4 + 4 * 8 * 40;
  EXPECT_EQ(movie.Records[0].Offset, 16);
  EXPECT_EQ(movie.Records[1].Offset, 16 + whole);
  EXPECT_EQ(movie.Records[2].Offset, 16 + whole + 12);
  EXPECT_EQ(movie.Records[2].Rect.Left, 16);
  EXPECT_EQ(movie.Records[2].Rect.Width, 24);
  // 24 / 8 * 6 = 18 bytes a subframe.
  EXPECT_EQ(movie.Records[2].SubframeBytes, 18);
  // Subframe 4 of the last record: level 7 is all light.
  EXPECT_EQ(movie.Records[2].Subframe[3] + 18, movie.Bytes.data() + movie.Bytes.size());
  EXPECT_FALSE(movie.Records[2].Cut);
}

TEST(ParseMovie, HeaderAloneIsAnEmptyMovie) {
  MovieContents movie;
  ASSERT_TRUE(Parse(MovieBytes(96, 72).Bytes, movie).ok());
  EXPECT_TRUE(movie.Records.empty());
}

TEST(ParseMovie, TakesACutRecordOnlyAtTheEnd) {
  MovieContents movie;
  // The 16 by 4 rectangle has 8 bytes a subframe, so the whole record would be 36 bytes and the
  // cut one is 4 + 2 * 8 = 20.
  MovieBytes m = MovieBytes(64, 40).Whole(3).Level(8, 2, 16, 4, 5, 2);
  ASSERT_TRUE(Parse(m.Bytes, movie).ok());
  ASSERT_EQ(movie.Records.size(), 2u);
  EXPECT_TRUE(movie.Records[1].Cut);
  EXPECT_EQ(movie.Records[1].Subframe[2], nullptr);

  // One byte more and it is neither cut after subframe 2 nor whole.
  m.Raw({0});
  // The second record is now 21 bytes long. Parse resets movie, so the records looked at below
  // come from this second call.
  const ReadResult r = Parse(m.Bytes, movie);
  EXPECT_EQ(r.Error, ReadError::RecordCut);
  EXPECT_EQ(r.Record, 1);
  // The fault is placed at the start of the unfinished record, 16 + 1284 = 1300, not at the byte
  // where the data runs out.
  EXPECT_EQ(r.Offset, movie.Records[0].Offset + 4 + 4 * 8 * 40);
  EXPECT_EQ(movie.Records.size(), 1u);  // the records before the fault
}

TEST(ParseMovie, FaultCarriesRecordNumberAndOffset) {
  MovieContents movie;
  // The third record is a bare prefix whose rectangle ends at 56 + 16 = 72, beyond the width of
  // 64. It has no body either, so the expected RectOutside also shows that the rectangle is
  // checked before the length.
  const MovieBytes m = MovieBytes(64, 40).Whole(1).Level(0, 0, 8, 2, 1).Raw({56, 0, 16, 2});
  const ReadResult r = Parse(m.Bytes, movie);
  EXPECT_EQ(r.Error, ReadError::RectOutside);
  EXPECT_EQ(r.Record, 2);
  // Header, whole record, 12 byte record, then the width byte of the bad prefix: 16 + 1284 + 12 +
  // 2 = 1314.
  EXPECT_EQ(r.Offset, 16 + (4 + 4 * 320) + 12 + 2);
  EXPECT_EQ(movie.Records.size(), 2u);
  // Records ahead of a fault stay usable, with their pointers into movie.Bytes. The second one
  // starts at 1300, so its bits start at 1304.
  EXPECT_EQ(movie.Records[1].Subframe[0], movie.Bytes.data() + 16 + 4 + 4 * 320 + 4);
}

// Uses the smallest record, 8 by 2 in 12 bytes, to reach the cap with little memory. Exactly
// kMaxMovieRecords records pass and one more fails. Records count from 0, so the refused one has
// the number kMaxMovieRecords, and the offset is its first byte.
TEST(ParseMovie, CapsTheRecordCount) {
  MovieBytes m(40, 40);
  m.Bytes.reserve(16 + 12 * (kMaxMovieRecords + 1));
  for (int64_t i = 0; i < kMaxMovieRecords; ++i) m.Level(32, 38, 8, 2, 4);
  MovieContents movie;
  EXPECT_TRUE(Parse(m.Bytes, movie).ok());
  m.Level(32, 38, 8, 2, 4);
  const ReadResult r = Parse(m.Bytes, movie);
  EXPECT_EQ(r.Error, ReadError::TooManyRecords);
  EXPECT_EQ(r.Record, kMaxMovieRecords);
  EXPECT_EQ(r.Offset, 16 + 12 * kMaxMovieRecords);
}

// ---- files ----

TEST(ReadMovieFile, ReadsWhatParseMovieReads) {
  // Over a megabyte, so that records straddle the pieces the file is read in.
  MovieBytes m(96, 80);
  // Each round adds 3844 + 12 bytes, so 400 rounds come to 1,542,400. The small rectangles stay
  // inside the picture, since left reaches at most 88 and top at most 78. With the cut record
  // after the loop there are 801 records.
  for (int i = 0; i < 400; ++i) m.Whole(i % 8).Level(8 * (i % 12), 2 * (i % 40), 8, 2, 0);
  m.Level(0, 0, 96, 80, 5, 2);
  const ReaderFolder folder;
  const auto path = folder / "big.mvi";
  WriteFile(path, m.Bytes);
  MovieContents fromFile, fromMemory;
  ASSERT_TRUE(ReadMovieFile(path.string(), fromFile).ok());
  ASSERT_TRUE(Parse(m.Bytes, fromMemory).ok());
  EXPECT_EQ(fromFile.Bytes, m.Bytes);
  ASSERT_EQ(fromFile.Records.size(), 801u);
  for (size_t i = 0; i < fromFile.Records.size(); ++i) {
    const FrameRecordView& a = fromFile.Records[i];
    const FrameRecordView& b = fromMemory.Records[i];
    ASSERT_EQ(a.Offset, b.Offset);
    ASSERT_EQ(a.Cut, b.Cut);
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(a.Subframe[k] == nullptr, b.Subframe[k] == nullptr);
      if (a.Subframe[k] != nullptr) {
        // The two movies own separate buffers, so the pointers are compared as distances from the
        // start of each. A pointer left behind by a buffer that moved while the file was being
        // read would show up here.
        ASSERT_EQ(a.Subframe[k] - fromFile.Bytes.data(), b.Subframe[k] - fromMemory.Bytes.data());
      }
    }
  }
  EXPECT_TRUE(fromFile.Records.back().Cut);
}

// A pipe hands the bytes over in small uneven pieces, so every record is
// seen unfinished on the way; the cut last record is only taken at the end.
TEST(ReadMovieFile, ReadsAPipeInSmallPieces) {
  const MovieBytes m = MovieBytes(40, 40).Whole(2).Level(8, 4, 16, 6, 6).Level(0, 0, 40, 40, 1, 2);
  MovieContents movie;
  const ReadResult r = ReadThroughPipe(movie, [&](int fd) {
    // The piece sizes run 1, 4, 7, 10, 13, 3, 6, 9, 12, 15, 5 and so on, between 3 and 15 after
    // the first, so the breaks fall at changing places in the records. The position must advance
    // before the size changes, which the order in the loop header ensures.
    for (size_t at = 0, piece = 1; at < m.Bytes.size(); at += piece, piece = piece % 13 + 3) {
      // The last piece is clipped to what is left; the position then runs past the end, which
      // stops the loop.
      const size_t n = std::min(piece, m.Bytes.size() - at);
      if (::write(fd, m.Bytes.data() + at, n) != static_cast<ssize_t>(n)) break;
      std::this_thread::yield();
    }
  });
  ASSERT_TRUE(r.ok()) << to_string(r.Error) << " at " << r.Offset;
  ASSERT_EQ(movie.Records.size(), 3u);
  EXPECT_TRUE(movie.Records[2].Cut);
  // The rectangle's top is 4, an even picture row, so its first byte has row parity 0.
  EXPECT_EQ(movie.Records[1].Subframe[3][0], test::kLevelRowBytes[6][3][0]);
}

TEST(ReadMovieFile, CannotOpenMissingFilesAndFolders) {
  const ReaderFolder folder;
  MovieContents movie;
  ReadResult r = ReadMovieFile((folder / "missing.mvi").string(), movie);
  EXPECT_EQ(r.Error, ReadError::CannotOpen);
  EXPECT_EQ(r.SystemError, ENOENT);
  // On Linux a folder can be opened for reading, so a successful open does not prove a file. The
  // reader still has to answer CannotOpen, with EISDIR as the reason.
  r = ReadMovieFile(folder.Path().string(), movie);
  EXPECT_EQ(r.Error, ReadError::CannotOpen);
  EXPECT_EQ(r.SystemError, EISDIR);
}

// Sparse files: no disk space, and the reader must not read them through.
TEST(ReadMovieFile, RefusesAFileOverTheCapUnread) {
  const ReaderFolder folder;
  const auto path = folder / "huge.mvi";
  WriteFile(path, Header());
  // Growing the file leaves a hole that reads as zeros. One byte over the cap is the smallest size
  // to be refused, and the fault's offset is the index of that first byte too many.
  std::filesystem::resize_file(path, static_cast<uintmax_t>(kMaxMovieFileSize) + 1);
  MovieContents movie;
  const ReadResult r = ReadMovieFile(path.string(), movie);
  EXPECT_EQ(r.Error, ReadError::TooLarge);
  EXPECT_EQ(r.Offset, kMaxMovieFileSize);
  EXPECT_TRUE(movie.Bytes.empty());
  std::filesystem::remove(path);
}

TEST(ReadMovieFile, StopsReadingALargeFileAtItsFirstFault) {
  const ReaderFolder folder;
  const auto path = folder / "zeros.mvi";
  WriteFile(path, Header());
  // Exactly the cap, so the size alone is no fault and the reader has to look at the content.
  std::filesystem::resize_file(path, static_cast<uintmax_t>(kMaxMovieFileSize));
  MovieContents movie;
  const ReadResult r = ReadMovieFile(path.string(), movie);
  EXPECT_EQ(r.Error, ReadError::BadRectWidth);  // the prefix 0, 0, 0, 0
  // Left 0 and top 0 are allowed, so the width byte is the first wrong one: 16 + 2 = 18.
  EXPECT_EQ(r.Offset, 18);
  // The first piece may be larger than the few bytes needed to see the fault, but the rest of the
  // file must not follow it into memory.
  EXPECT_LE(movie.Bytes.size(), size_t{16} << 20);
  std::filesystem::remove(path);
}

// A machine short of memory gets a fault, not an exception. Address space
// is capped in a child process; sanitizer builds need theirs and skip this.
#if !defined(__SANITIZE_ADDRESS__)
[[noreturn]] void ReadWithin1GiB(const std::filesystem::path& path) {
  // Sets the soft and the hard limit for the whole process, and an unprivileged process cannot
  // raise a hard limit again. It must therefore run in the child of the death test and not in the
  // test program itself.
  const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
  ::setrlimit(RLIMIT_AS, &limit);
  MovieContents movie;
  // The exit code carries the error to the parent. An exception that escaped the reader would end
  // the child by a signal instead, and the parent's check would fail.
  std::exit(static_cast<int>(ReadMovieFile(path.string(), movie).Error));
}

TEST(ReadMovieFileDeathTest, ReportsAMovieThatDoesNotFitInMemory) {
  const ReaderFolder folder;
  const auto path = folder / "unfit.mvi";
  WriteFile(path, Header());
  // Three times the address space allowed, yet the size must stay within kMaxMovieFileSize, or the
  // answer would be TooLarge. The content is zeros after the header, which would be BadRectWidth
  // if it were looked at first, so memory for the file has to be asked for before the records are
  // checked.
  std::filesystem::resize_file(path, uintmax_t{3} << 30);
  EXPECT_EXIT(ReadWithin1GiB(path), testing::ExitedWithCode(static_cast<int>(ReadError::NoMemory)),
              "");
  std::filesystem::remove(path);
}
#endif

// ---- validation ----

struct ValidateCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  ReadError Error;
};

class ValidateTest : public testing::TestWithParam<ValidateCase> {};

TEST_P(ValidateTest, WantsTheWholePictureFirst) {
  MovieContents movie;
  // All the cases are well formed for ParseMovie. That the first record must cover the picture is
  // a rule of ValidateMovie alone, so a caller who needs it has to call both, in this order.
  ASSERT_TRUE(Parse(GetParam().Bytes, movie).ok());
  const ReadResult r = ValidateMovie(movie);
  EXPECT_EQ(r.Error, GetParam().Error);
  if (!r.ok()) {
    EXPECT_EQ(r.Offset, 16);
    EXPECT_EQ(r.Record, 0);
  }
}

// A movie without records passes, and so does a first record that covers the picture but is cut
// after subframe 2. The last two cases miss the full size in one direction only, 88 of 96 columns
// and 70 of 72 rows, so both sizes have to be compared.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidateTest,
    testing::Values(ValidateCase{"Empty", MovieBytes(96, 72).Bytes, ReadError::None},
                    ValidateCase{"WholeFirst",
                                 MovieBytes(96, 72).Whole(0).Level(88, 70, 8, 2, 0).Bytes,
                                 ReadError::None},
                    ValidateCase{"WholeCut", MovieBytes(96, 72).Level(0, 0, 96, 72, 3, 2).Bytes,
                                 ReadError::None},
                    ValidateCase{"SmallFirst", MovieBytes(96, 72).Level(88, 70, 8, 2, 0).Bytes,
                                 ReadError::FirstRecordNotWhole},
                    ValidateCase{"NarrowFirst", MovieBytes(96, 72).Level(0, 0, 88, 72, 0).Bytes,
                                 ReadError::FirstRecordNotWhole},
                    ValidateCase{"ShortFirst", MovieBytes(96, 72).Level(0, 0, 96, 70, 0).Bytes,
                                 ReadError::FirstRecordNotWhole}),
    [](const testing::TestParamInfo<ValidateCase>& p) { return std::string(p.param.Name); });

// ---- canvases ----

TEST(Canvas, RecordsOverwriteTheirRectangleOnly) {
  const MovieBytes m = MovieBytes(64, 40).Whole(0).Level(16, 8, 24, 6, 7);
  MovieContents movie;
  ASSERT_TRUE(Parse(m.Bytes, movie).ok());
  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  ASSERT_EQ(canvas.RowBytes, 8);
  // A new canvas is 8 * 40 = 320 zero bytes a plane. A set bit is dark, so it starts all light,
  // and the black first record has to be applied before the white rectangle can stand out.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(canvas.Plane[k], std::vector<uint8_t>(320, 0));
  ASSERT_TRUE(ApplyFrameRecord(canvas, movie.Records[0]));
  ASSERT_TRUE(ApplyFrameRecord(canvas, movie.Records[1]));
  for (int k = 0; k < 4; ++k) {
    for (int y = 0; y < 40; ++y) {
      for (int x = 0; x < 64; ++x) {
        // The rectangle covers columns 16 to 39 and rows 8 to 13. Every other pixel must keep the
        // black of the first record, in all four planes.
        const bool inside = x >= 16 && x < 40 && y >= 8 && y < 14;
        ASSERT_EQ(CanvasPixelDark(canvas, k, x, y), !inside) << k << " " << x << "," << y;
      }
    }
  }
}

// The canvas keeps what earlier records left: the cut white record lights planes 0 and 1, while
// planes 2 and 3 still show the black of the record before it.
TEST(Canvas, ACutRecordBringsSubframes1And2Only) {
  const MovieBytes m = MovieBytes(40, 40).Whole(0).Level(0, 0, 40, 40, 7, 2);
  MovieContents movie;
  ASSERT_TRUE(Parse(m.Bytes, movie).ok());
  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  for (const FrameRecordView& r : movie.Records) ASSERT_TRUE(ApplyFrameRecord(canvas, r));
  EXPECT_FALSE(CanvasPixelDark(canvas, 0, 5, 5));
  EXPECT_FALSE(CanvasPixelDark(canvas, 1, 5, 5));
  EXPECT_TRUE(CanvasPixelDark(canvas, 2, 5, 5));
  EXPECT_TRUE(CanvasPixelDark(canvas, 3, 5, 5));
}

// The first byte's top bit is the rectangle's top left pixel, the last
// byte's bit 0 its bottom right.
TEST(Canvas, BitOrderPlacesCornersRight) {
  // The row passed in is the picture's, so the four rows of the rectangle are 10 to 13, while b
  // counts bytes from the rectangle's left edge. Bit 0 of byte 1 is column 24 + 8 + 7 = 39.
  const test::SubframeFill corners = [](int k, int row, int b) -> uint8_t {
    if (k != 0) return 0;
    if (row == 10 && b == 0) return 0x80;
    if (row == 13 && b == 1) return 0x01;
    return 0;
  };
  const MovieBytes m = MovieBytes(64, 40).Whole(7).Record(24, 10, 16, 4, corners);
  MovieContents movie;
  ASSERT_TRUE(Parse(m.Bytes, movie).ok());
  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  for (const FrameRecordView& r : movie.Records) ASSERT_TRUE(ApplyFrameRecord(canvas, r));
  // Counting over the whole plane shows that no stray bit was set or left over, which the two
  // corner checks alone would miss.
  int dark = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 64; ++x) dark += CanvasPixelDark(canvas, 0, x, y);
  }
  EXPECT_EQ(dark, 2);
  EXPECT_TRUE(CanvasPixelDark(canvas, 0, 24, 10));
  EXPECT_TRUE(CanvasPixelDark(canvas, 0, 39, 13));
}

TEST(Canvas, RefusesARectangleThatDoesNotFit) {
  SubframeCanvas canvas;
  StartCanvas(canvas, MovieHeaderInfo{40, 40, 18});
  const uint8_t bits[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  FrameRecordView record;
  // Left 40 is the first column beyond a 40 wide picture.
  record.Rect = RecordRect{40, 0, 8, 2};
  record.SubframeBytes = 2;
  for (int k = 0; k < 4; ++k) record.Subframe[k] = bits + 2 * k;
  EXPECT_FALSE(ApplyFrameRecord(canvas, record));
  record.Rect = RecordRect{32, 0, 8, 2};
  // This rectangle fits, but 8 / 8 * 2 is 2 bytes, not 4. The mismatch has to be refused before
  // any copying: four bytes from Subframe[3], which starts at bits + 6, would run past the 8 byte
  // array.
  record.SubframeBytes = 4;  // not the rectangle's n
  EXPECT_FALSE(ApplyFrameRecord(canvas, record));
  // A refused record leaves all planes as they were, 5 * 40 = 200 zero bytes each.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(canvas.Plane[k], std::vector<uint8_t>(200, 0));
}

// Two faults told in the same words could not be told apart by the user.
TEST(ToString, GivesEveryFaultWordsOfItsOwn) {
  std::set<std::string> seen;
  // Relies on the enumerators being consecutive with NoMemory as the last. One added after
  // NoMemory is not covered until this bound moves.
  for (int e = static_cast<int>(ReadError::None); e <= static_cast<int>(ReadError::NoMemory); ++e) {
    EXPECT_TRUE(seen.insert(to_string(static_cast<ReadError>(e))).second) << e;
  }
}

// ---- streams ----

// Hands over bytes in pieces of the given sizes, the last size repeated.
MovieByteSource PieceSource(const std::vector<uint8_t>& bytes, std::vector<size_t> pieces) {
  // The position and the call count are shared pointers because a std::function can be copied, and
  // the copies must go on from the same place. The bytes are held by reference and must outlive
  // the source; the piece sizes are copied.
  auto at = std::make_shared<size_t>(0);
  auto k = std::make_shared<size_t>(0);
  return [&bytes, pieces, at, k](uint8_t* into, size_t size) -> int64_t {
    // The index stops at the last entry, so {7, 3, 1} hands over 7, 3, 1, 1, 1 and so on.
    const size_t piece = pieces[std::min(*k, pieces.size() - 1)];
    // Limited by the room offered, the piece size and the bytes left. Once nothing is left this is
    // 0, which tells the reader that the stream has ended.
    const size_t n = std::min({size, piece, bytes.size() - *at});
    ++*k;
    std::memcpy(into, bytes.data() + *at, n);
    *at += n;
    return static_cast<int64_t>(n);
  };
}

struct Streamed {
  ReadResult Result;
  MovieHeaderInfo Header;
  std::vector<FrameRecordView> Records;         // subframe pointers cleared
  std::vector<std::vector<uint8_t>> Subframes;  // each record's subframe bytes, back to back
};

// Runs a stream to its end or its first fault and keeps a copy of what it delivered. Records that
// came before a fault stay in the result, as they do after ParseMovie.
Streamed StreamAll(MovieByteSource source) {
  Streamed out;
  MovieStream stream;
  out.Result = StartMovieStream(stream, std::move(source));
  out.Header = stream.Header;
  while (out.Result.ok()) {
    FrameRecordView record;
    bool more = false;
    out.Result = NextMovieRecord(stream, record, more);
    // A good result with more unset is the regular end, and then there is no record to store.
    if (!out.Result.ok() || !more) break;
    std::vector<uint8_t> bytes;
    // The bytes are copied at once because the views point into the stream's buffer, which is
    // reused as reading goes on. The null pointers of a cut record are skipped, so its copy holds
    // two subframes instead of four.
    for (const uint8_t* p : record.Subframe) {
      if (p != nullptr) bytes.insert(bytes.end(), p, p + record.SubframeBytes);
    }
    out.Subframes.push_back(bytes);
    // Cleared because these pointers would dangle once the stream moves on or is destroyed.
    for (const uint8_t*& p : record.Subframe) p = nullptr;
    out.Records.push_back(record);
  }
  return out;
}

// What the stream reads must be what the parse of the whole file in memory
// reads: the same records, bytes and fault, wherever the pieces end.
void ExpectSameAsParse(const std::vector<uint8_t>& bytes, const Streamed& streamed) {
  MovieContents movie;
  const ReadResult parsed = Parse(bytes, movie);
  EXPECT_EQ(streamed.Result.Error, parsed.Error) << to_string(streamed.Result.Error);
  EXPECT_EQ(streamed.Result.Offset, parsed.Offset);
  EXPECT_EQ(streamed.Result.Record, parsed.Record);
  // Has to stop the function on a mismatch, since the loop indexes both lists by the same number.
  ASSERT_EQ(streamed.Records.size(), movie.Records.size());
  for (size_t i = 0; i < movie.Records.size(); ++i) {
    const FrameRecordView& a = streamed.Records[i];
    const FrameRecordView& b = movie.Records[i];
    EXPECT_EQ(a.Offset, b.Offset) << i;
    EXPECT_EQ(a.Cut, b.Cut) << i;
    EXPECT_EQ(a.Rect.Left, b.Rect.Left) << i;
    EXPECT_EQ(a.Rect.Height, b.Rect.Height) << i;
    const auto begin = b.Subframe[0];
    // The subframes lie back to back in the file, so a single range from the first covers them:
    // two for a cut record, four for a whole one.
    const std::vector<uint8_t> want(begin, begin + (b.Cut ? 2 : 4) * b.SubframeBytes);
    EXPECT_EQ(streamed.Subframes[i], want) << i;
  }
}

// 64 by 40: the whole picture is 4 + 4 * 320 bytes, its subframe 2 ends 644
// bytes in; the 16 by 4 record at 1300 is 4 + 4 * 8 bytes.
const MovieBytes kStreamed = MovieBytes(64, 40).Whole(3).Level(8, 2, 16, 4, 5).Whole(6);
// 16 + 1284 + 36 = 1336, the start of the third record. Its subframe 2 ends at 1336 + 644 = 1980,
// and the file ends at 2620.
const size_t kSecondWholeAt = 16 + 1284 + 36;

struct StreamCase {
  const char* Name;
  std::vector<uint8_t> Bytes;
  std::vector<size_t> Pieces;
};

class StreamTest : public testing::TestWithParam<StreamCase> {};

TEST_P(StreamTest, ReadsWhatTheParseInMemoryReads) {
  const StreamCase& c = GetParam();
  // The source refers to c.Bytes without a copy; the parameter outlives the call, so that holds.
  ExpectSameAsParse(c.Bytes, StreamAll(PieceSource(c.Bytes, c.Pieces)));
}

// The first size bytes of the movie, as a broken off recording would leave them; size must not
// exceed the movie's length.
std::vector<uint8_t> Cut(const MovieBytes& m, size_t size) {
  return std::vector<uint8_t>(m.Bytes.begin(), m.Bytes.begin() + static_cast<long>(size));
}

// A pause at 1980 and a cut at 1980 give the reader the same bytes up to there. Only the end of
// the stream tells them apart, so a record may be taken as cut only after the source has returned
// 0. One byte further, at 1981, the end is a RecordCut fault.
INSTANTIATE_TEST_SUITE_P(
    Cases, StreamTest,
    testing::Values(
        StreamCase{"AtOnce", kStreamed.Bytes, {1 << 20}},
        StreamCase{"ByteByByte", kStreamed.Bytes, {1}},
        StreamCase{"UnevenPieces", kStreamed.Bytes, {7, 3, 1, 250, 5}},
        // A pause right after a subframe 2 is no cut record: more is coming.
        StreamCase{"PauseAfterSubframe2OfTheFirst", kStreamed.Bytes, {16 + 644, 1 << 20}},
        StreamCase{
            "PauseAfterSubframe2OfTheLast", kStreamed.Bytes, {kSecondWholeAt + 644, 1 << 20}},
        StreamCase{"PauseAfterSubframe2OfASmallOne", kStreamed.Bytes, {16 + 1284 + 20, 1}},
        StreamCase{"PauseInsideAPrefix", kStreamed.Bytes, {16 + 1284 + 2, 1 << 20}},
        StreamCase{"CutAfterSubframe2", Cut(kStreamed, kSecondWholeAt + 644), {100}},
        StreamCase{"CutAfterSubframe2ByteByByte", Cut(kStreamed, kSecondWholeAt + 644), {1}},
        StreamCase{"CutInsideARecord", Cut(kStreamed, kSecondWholeAt + 645), {644}},
        StreamCase{"CutInsideAPrefix", Cut(kStreamed, kSecondWholeAt + 3), {1}},
        StreamCase{"CutInsideTheHeader", Cut(kStreamed, 9), {4}},
        StreamCase{"HeaderAlone", Cut(kStreamed, 16), {3}},
        StreamCase{"BadRectangleAfterAPause",
                   MovieBytes(kStreamed).Raw({56, 0, 16, 2, 0, 0, 0, 0}).Bytes,
                   {kStreamed.Bytes.size() + 1, 1}},
        StreamCase{"BadHeaderByte", MovieBytes(64, 40).Raw({1}).Bytes, {1}}),
    [](const testing::TestParamInfo<StreamCase>& p) { return std::string(p.param.Name); });

// A pipe whose writer pauses exactly after the subframe 2 of a record, until
// the reader has taken every byte so far: the record must not be taken as
// cut, and the rest of it must follow.
TEST(ReadMovieFile, WaitsOnAPipeThatPausesAfterSubframe2) {
  const std::vector<uint8_t>& bytes = kStreamed.Bytes;
  MovieContents movie;
  const ReadResult r = ReadThroughPipe(movie, [&](int fd) {
    const size_t pause = kSecondWholeAt + 644;
    if (::write(fd, bytes.data(), pause) == static_cast<ssize_t>(pause)) {
      // Starts above 0 so that the loop asks at least once. FIONREAD gives the bytes still waiting
      // in the pipe; at 0 the reader has taken all 1980 and faces a pipe that is empty but still
      // open, which must not count as the end.
      int unread = 1;
      while (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) std::this_thread::yield();
      (void)!::write(fd, bytes.data() + pause, bytes.size() - pause);
    }
  });
  ASSERT_TRUE(r.ok()) << to_string(r.Error) << " at " << r.Offset;
  ASSERT_EQ(movie.Records.size(), 3u);
  EXPECT_FALSE(movie.Records[2].Cut);
  EXPECT_EQ(movie.Bytes, bytes);
}

TEST(MovieStream, TellsAMovieThatItsWriterStillHolds) {
  const ReaderFolder folder;
  const auto path = folder / "recording.mvi";
  MovieWriter writer;
  ASSERT_EQ(CreateMovieFile(writer, path.c_str()), MovieStatus::Ok);
  ASSERT_EQ(WriteMovieHeader(writer, 64, 40, kFrameDelayCode), MovieStatus::Ok);
  // Bytes 16 to 1299 are the first record of kStreamed, a complete 64 by 40 picture of 1284 bytes.
  const std::vector<uint8_t> whole(kStreamed.Bytes.begin() + 16, kStreamed.Bytes.begin() + 1300);
  ASSERT_EQ(WriteCounted(writer, true, whole.data(), static_cast<int32_t>(whole.size())),
            MovieStatus::Ok);
  EndRecord(writer);
  {
    MovieStream stream;
    ASSERT_TRUE(OpenMovieStream(stream, path.string()).ok());
    // The writer has not been closed yet. Both ways of reading must report that, and the finished
    // record must already be readable.
    EXPECT_TRUE(stream.BeingWritten);
    MovieContents movie;
    EXPECT_TRUE(ReadMovieFile(path.string(), movie).ok());
    EXPECT_EQ(movie.Records.size(), 1u);
    EXPECT_TRUE(movie.BeingWritten);
  }
  // Looking took no lock that would keep a new movie out.
  MovieWriter second;
  EXPECT_EQ(CreateMovieFile(second, (folder / "other.mvi").c_str()), MovieStatus::Ok);
  CloseMovieFile(second);
  CloseMovieFile(writer);
  MovieStream stream;
  // The same path after the writer has closed it, so the mark must be gone.
  ASSERT_TRUE(OpenMovieStream(stream, path.string()).ok());
  EXPECT_FALSE(stream.BeingWritten);
  MovieWriter again;
  // The stream above is still open at this point, so success shows that an open reader does not
  // keep a writer from the same path.
  EXPECT_EQ(CreateMovieFile(again, path.c_str()), MovieStatus::Ok) << "the reader kept a lock";
  CloseMovieFile(again);
}

// An endless stream of whole 96 by 80 records: the fault names the first
// byte past the cap and the record it falls in, not the header.
TEST(MovieStream, StopsAtTheCapWithItsPlace) {
  const MovieBytes one = MovieBytes(96, 80).Whole(2);
  const std::vector<uint8_t> record(one.Bytes.begin() + 16, one.Bytes.end());
  // The records again and again, enough of them to fill any read from any
  // place in a record.
  std::vector<uint8_t> records;
  while (records.size() < (size_t{2} << 20))
    records.insert(records.end(), record.begin(), record.end());
  auto at = std::make_shared<int64_t>(0);
  MovieStream stream;
  const MovieByteSource endless = [&, at](uint8_t* into, size_t size) -> int64_t {
    // The first call gives the header alone, whatever room is offered, so later positions count
    // from 16 in steps of one record.
    if (*at == 0) {
      std::memcpy(into, one.Bytes.data(), 16);
      *at = 16;
      return 16;
    }
    size = std::min(size, size_t{1} << 20);
    // A record is 4 + 4 * 960 = 3844 bytes, so the remainder is the place within the current one.
    // It is at most 3843, and with a read of up to 1 MiB after it the copy stays inside the 2 MiB
    // of records.
    std::memcpy(into, records.data() + (*at - 16) % 3844, size);
    *at += static_cast<int64_t>(size);
    return static_cast<int64_t>(size);
  };
  ASSERT_TRUE(StartMovieStream(stream, endless).ok());
  ReadResult r;
  for (;;) {
    FrameRecordView view;
    bool more = false;
    r = NextMovieRecord(stream, view, more);
    if (!r.ok() || !more) break;
  }
  EXPECT_EQ(r.Error, ReadError::TooLarge);
  EXPECT_EQ(r.Offset, kMaxMovieFileSize);
  // Integer division gives the number, from 0, of the record that holds the first byte past the
  // cap. The stream has delivered just as many whole records, which is why its own count must be
  // equal.
  EXPECT_EQ(r.Record, (kMaxMovieFileSize - 16) / 3844);
  EXPECT_EQ(stream.Records, r.Record);
  // Bytes of delivered records have to be dropped as the stream goes on; otherwise the buffer
  // would grow towards the cap.
  EXPECT_LE(stream.Buffer.size(), size_t{1} << 20) << "the stream holds more than one piece";
}

TEST(MovieStream, PassesUpTheSystemErrorOfAFailedRead) {
  const std::vector<uint8_t>& bytes = kStreamed.Bytes;
  auto calls = std::make_shared<int>(0);
  const MovieByteSource failing = [&, calls](uint8_t* into, size_t) -> int64_t {
    // The first call brings 100 bytes, the header and 84 of the 1284 bytes of the first record, so
    // no record is complete when the second call fails.
    if ((*calls)++ == 0) {
      std::memcpy(into, bytes.data(), 100);
      return 100;
    }
    // A source reports failure as -1 with the reason in errno, so errno is set right before the
    // return.
    errno = EIO;
    return -1;
  };
  const Streamed s = StreamAll(failing);
  // CannotOpen also stands for a read that fails midway; SystemError holds the cause and the
  // offset tells how many bytes had arrived.
  EXPECT_EQ(s.Result.Error, ReadError::CannotOpen);
  EXPECT_EQ(s.Result.SystemError, EIO);
  EXPECT_EQ(s.Result.Offset, 100);
  EXPECT_TRUE(s.Records.empty());
}

}  // namespace
}  // namespace brisklet
