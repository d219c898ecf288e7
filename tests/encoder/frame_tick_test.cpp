// SPDX-License-Identifier: GPL-3.0-or-later
// Whole ticks: what reaches the movie file, and when.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "encoder_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/write_calls.h"

namespace brisklet {
namespace {

using test::FileSizeLimit;
using test::PictureSource;
using test::StatusRecorder;
using test::WriteCalls;

class TempFile {
 public:
  TempFile() {
    char name[] = "/tmp/brisklet-tick-XXXXXX";
    int fd = mkstemp(name);
    close(fd);
    path = name;
  }
  ~TempFile() { unlink(path.c_str()); }
  std::vector<uint8_t> Bytes() const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string path;
};

// A movie as the window makes it: the file and its header first, then BeginMovie.
struct Movie {
  Movie(MovieParams params, FrameSource& pictures) : source(pictures) {
    EXPECT_EQ(CreateMovieFile(s->Writer, file.path.c_str()), MovieStatus::Ok);
    EXPECT_EQ(WriteMovieHeader(s->Writer, params.W, params.H, params.FrameDelayCode),
              MovieStatus::Ok);
    BeginMovie(*s, params);
  }
  TickStatus Tick(int32_t cth = 0) { return FrameTick(*s, cth, source, view); }
  // Runs a script: 't' a tick, 'R' Record, 'P' Pause.
  void Run(const std::string& script, int32_t cth) {
    for (char c : script) {
      if (c == 't') {
        EXPECT_EQ(Tick(cth), TickStatus::Ok);
      }
      if (c == 'R') StartRecording(*s);
      if (c == 'P') PauseRecording(*s);
    }
  }
  void Stop() { EndMovie(*s, view); }

  std::unique_ptr<EncoderState> s = std::make_unique<EncoderState>();
  TempFile file;
  FrameSource& source;
  StatusRecorder view;
};

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Rows of five bytes, alternating a and b from row 0.
std::vector<uint8_t> Rows(uint8_t a, uint8_t b) {
  std::vector<uint8_t> out;
  for (int row = 0; row < 40; ++row) out.insert(out.end(), 5, row % 2 == 0 ? a : b);
  return out;
}

// Gray 128 at 40 by 40, "None": luminance 512, white level 765, normalised 682,
// level 5. Every record is the whole picture at compression level 0.
TEST(FrameTick, GrayScreenGivesTheKnownRecord) {
  auto gray = PictureSource::Gray(128);
  Movie m({40, 40, 1, kDitherNone, 18}, gray);
  m.Run("Rtttt", 0);
  m.Stop();
  const std::vector<uint8_t> header = {'B', 'R', 'K', 1, 40, 40, 18, 0, 0, 16, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> record = Concat({{0, 0, 40, 40},
                                              std::vector<uint8_t>(200, 0x00),
                                              Rows(0xAA, 0x55),
                                              Rows(0x55, 0xAA),
                                              Rows(0xAA, 0x55)});
  ASSERT_EQ(record.size(), 804u);
  EXPECT_EQ(m.file.Bytes(), Concat({header, record, record}));
  EXPECT_EQ(m.view.last, "4 frames, 1 kbytes");
}

// What a still screen makes: one whole record, then the 8 by 2 corner.
TEST(FrameTick, StillScreenFileSizes) {
  struct {
    int32_t W, H, cth, pairs;
    size_t size;
  } cases[] = {
      {96, 72, 1, 5, 16 + (4 + 4 * 12 * 72) + 12 * 4},
      {40, 40, 128, 3, 16 + 804 + 12 * 2},
      {96, 80, 0, 3, 16 + 3 * 3844},
  };
  for (const auto& c : cases) {
    auto still = PictureSource(
        [](int, int x, int y, uint8_t bgr[3]) { bgr[0] = bgr[1] = bgr[2] = uint8_t(x * 2 + y); });
    Movie m({c.W, c.H, 1, kDitherFloydSteinberg, 18}, still);
    m.Run("R" + std::string(2 * c.pairs, 't'), c.cth);
    m.Stop();
    EXPECT_EQ(m.file.Bytes().size(), c.size) << c.W << "x" << c.H << " level " << c.cth;
  }
}

// The record rectangles in a file of a still 40 by 40 screen.
std::vector<int> RecordWidths(const std::vector<uint8_t>& bytes) {
  std::vector<int> widths;
  for (size_t at = 16; at + 4 <= bytes.size();) {
    const int n = bytes[at + 2] / 8 * bytes[at + 3];
    widths.push_back(bytes[at + 2]);
    at += 4 + 4 * size_t(n);
  }
  return widths;
}

struct LatchCase {
  const char* script;             // 't' tick, 'R' Record, 'P' Pause
  std::vector<int> recordWidths;  // 40 a whole record, 8 the corner
  int32_t recordedTicks;
};

void PrintTo(const LatchCase& c, std::ostream* os) {
  *os << '"' << c.script << "\" -> " << c.recordWidths.size() << " records, " << c.recordedTicks
      << " ticks recorded";
}

class RecordingLatchTest : public ::testing::TestWithParam<LatchCase> {};

TEST_P(RecordingLatchTest, RecordsFollowTheLatchOfEachPair) {
  const LatchCase c = GetParam();
  auto gray = PictureSource::Gray(90);
  Movie m({40, 40, 1, kDitherOrdered, 18}, gray);
  m.Run(c.script, 1);
  m.Stop();
  EXPECT_EQ(RecordWidths(m.file.Bytes()), c.recordWidths);
  EXPECT_EQ(m.s->RecordedTickCount, c.recordedTicks);
  EXPECT_EQ(m.s->Writer.BytesWritten + 16, int64_t(m.file.Bytes().size()));
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, RecordingLatchTest,
    ::testing::Values(
        LatchCase{"tt", {}, 0}, LatchCase{"Rtttttt", {40, 8, 8}, 6},
        LatchCase{"ttRtt", {40}, 2},   // Record between pairs: that pair, whole
        LatchCase{"tRttt", {40}, 3},   // Record inside a pair: the next pair, whole
        LatchCase{"RtPttt", {40}, 1},  // Pause inside a recorded pair: still whole
        LatchCase{"RttttPttRtttt", {40, 8, 40, 8}, 8},  // every Record sends the whole picture
        LatchCase{"Rttttt", {40, 8}, 5}),               // Stop inside a pair cuts the half record
    [](const ::testing::TestParamInfo<LatchCase>& p) { return std::string(p.param.script); });

// Whether bytes are a header and whole records, back to back.
bool EndsOnWholeRecord(const std::vector<uint8_t>& bytes) {
  size_t at = 16;
  while (at + 4 <= bytes.size()) at += 4 + 4 * size_t(bytes[at + 2] / 8 * bytes[at + 3]);
  return bytes.size() >= 16 && at == bytes.size();
}

PictureSource Moving() {
  return PictureSource([](int t, int x, int y, uint8_t bgr[3]) {
    bgr[0] = bgr[1] = bgr[2] = uint8_t(x * 5 + y * 3 + t * 17);
  });
}

// A kill can land between any two system calls: with one write a record,
// the file ends on a whole record after every tick, and a kill inside the
// write cuts at most that one record.
TEST(FrameTick, EachRecordGoesToTheFileWholeInOneWrite) {
  if (WriteCalls() < 0) GTEST_SKIP() << "the kernel keeps no count of write calls";
  auto moving = Moving();
  Movie m({40, 40, 1, kDitherFloydSteinberg, 18}, moving);
  // A pair not recorded first: the sanitizers' runtime writes at its first use.
  m.Run("tt", 2);
  const char* script = "RttttPttttRttttt";  // ends inside a pair
  int tick = 0;
  for (const char* c = script; *c; ++c) {
    if (*c == 'R') StartRecording(*m.s);
    if (*c == 'P') PauseRecording(*m.s);
    if (*c != 't') continue;
    SCOPED_TRACE(::testing::Message() << "tick " << ++tick);
    const bool secondOfRecordedPair = m.s->Phase == 0 && m.s->RecordLatched;
    const int64_t before = WriteCalls();
    ASSERT_EQ(m.Tick(2), TickStatus::Ok);
    EXPECT_EQ(WriteCalls() - before, secondOfRecordedPair ? 1 : 0);
    const std::vector<uint8_t> bytes = m.file.Bytes();
    EXPECT_TRUE(EndsOnWholeRecord(bytes));
    EXPECT_EQ(int64_t(bytes.size()), 16 + m.s->Writer.BytesWritten);
  }
  EXPECT_EQ(m.s->Writer.RecordCount, 4);
  EXPECT_EQ(m.s->Writer.PendingBytes, 4 + 2 * 200) << "the last pair's first half";
  m.Stop();
  EXPECT_EQ(m.s->Writer.PendingBytes, 0);
  EXPECT_TRUE(EndsOnWholeRecord(m.file.Bytes()));
}

// SIGKILL cannot be caught: the file is what the writes so far left.
TEST(FrameTick, KilledInsideAPairLeavesWholeRecords) {
  TempFile file;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto s = std::make_unique<EncoderState>();
    auto gray = PictureSource::Gray(128);
    NoPresentation view;
    if (CreateMovieFile(s->Writer, file.path.c_str()) != MovieStatus::Ok ||
        WriteMovieHeader(s->Writer, 40, 40, 18) != MovieStatus::Ok) {
      _exit(1);
    }
    BeginMovie(*s, {40, 40, 1, kDitherNone, 18});
    StartRecording(*s);
    for (int k = 0; k < 3; ++k) FrameTick(*s, 0, gray, view);  // a pair and a half
    raise(SIGKILL);
    _exit(2);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  EXPECT_EQ(file.Bytes().size(), 16u + 804u);
}

// At the reader's record cap the movie stops with its file whole, and the
// status counts what it holds.
TEST(FrameTick, MovieStopsAtTheRecordCap) {
  auto gray = PictureSource::Gray(128);
  Movie m({40, 40, 1, kDitherNone, 18}, gray);
  m.s->Writer.RecordCount = kMaxMovieRecords - 1;  // as after 73 hours
  StartRecording(*m.s);
  std::vector<TickStatus> results;
  for (int k = 0; k < 4; ++k) results.push_back(m.Tick());
  const std::vector<TickStatus> want = {TickStatus::Ok, TickStatus::Ok, TickStatus::MovieFull,
                                        TickStatus::MovieFull};
  EXPECT_EQ(results, want);
  EXPECT_EQ(m.s->Writer.RecordCount, kMaxMovieRecords);
  EXPECT_EQ(m.s->Writer.Fault, MovieStatus::MovieFull);
  m.Stop();
  EXPECT_EQ(m.file.Bytes().size(), 16u + 804u);
  EXPECT_EQ(m.view.last, "2 frames, 0 kbytes");
}

TEST(FrameTick, StatusComesEverySixteenthTickSinceProgramStart) {
  auto gray = PictureSource::Gray(200);
  auto s = std::make_unique<EncoderState>();
  StatusRecorder view;
  BeginMovie(*s, {40, 40, 1, kDitherNone, 18});
  for (int k = 0; k < 20; ++k) FrameTick(*s, 0, gray, view);
  EndMovie(*s, view);
  EXPECT_EQ(view.statuses, 2);  // tick 16 and Stop
  BeginMovie(*s, {40, 40, 1, kDitherNone, 18});
  for (int k = 1; k <= 12; ++k) {
    FrameTick(*s, 0, gray, view);
    EXPECT_EQ(view.statuses, k < 12 ? 2 : 3) << "tick " << k << " of the second movie";
  }
  EXPECT_EQ(view.last, "0 frames, 0 kbytes");
}

TEST(FormatStatusText, KilobytesRoundDownAndCountsPassTwoGigabytes) {
  const struct {
    int64_t frames, bytes;
    int32_t pending;  // the first half of a pair under way
    const char* want;
  } cases[] = {
      {37, 1023, 0, "37 frames, 0 kbytes"},
      {37, 1024, 0, "37 frames, 1 kbytes"},
      {37, 2047, 0, "37 frames, 1 kbytes"},
      {37, 1000, 24, "37 frames, 1 kbytes"},
      {4294967295, int64_t{1} << 31, 0, "4294967295 frames, 2097152 kbytes"},
      {INT64_MAX, INT64_MAX - 1000, 1000, "9223372036854775807 frames, 9007199254740991 kbytes"},
  };
  auto s = std::make_unique<EncoderState>();
  char text[kStatusTextSize];
  for (const auto& c : cases) {
    s->RecordedTickCount = c.frames;
    s->Writer.BytesWritten = c.bytes;
    s->Writer.PendingBytes = c.pending;
    FormatStatusText(*s, text);
    EXPECT_STREQ(text, c.want);
  }
}

// A second movie starts from zero planes: an earlier Floyd-Steinberg movie
// leaves nothing behind in a "None" one.
TEST(FrameTick, SecondMovieStartsClean) {
  auto moving = PictureSource([](int t, int x, int y, uint8_t bgr[3]) {
    bgr[0] = bgr[1] = bgr[2] = uint8_t(x * 5 + y * 3 + t * 17);
  });
  auto gray = PictureSource::Gray(77);
  auto first = std::make_unique<EncoderState>();
  auto fresh = std::make_unique<EncoderState>();
  NoPresentation view;
  BeginMovie(*first, {56, 48, 1, kDitherFloydSteinberg, 18});
  for (int k = 0; k < 7; ++k) FrameTick(*first, 4, moving, view);
  EndMovie(*first, view);
  fresh->WhiteLevel = first->WhiteLevel;
  for (auto* s : {first.get(), fresh.get()}) {
    BeginMovie(*s, {56, 48, 1, kDitherNone, 18});
    for (int k = 0; k < 4; ++k) FrameTick(*s, 4, gray, view);
  }
  EXPECT_EQ(std::memcmp(first->PreviewImage, fresh->PreviewImage, 56 * 48 * 3), 0);
  EXPECT_EQ(std::memcmp(first->Subframe, fresh->Subframe, sizeof first->Subframe), 0);
}

TEST(FrameTick, FailedWriteCutsBackToTheLastWholeRecord) {
  auto gray = PictureSource::Gray(128);
  Movie m({40, 40, 1, kDitherNone, 18}, gray);
  std::vector<TickStatus> results;
  {
    FileSizeLimit limit(16 + 804 + 500);  // the second record breaks off inside subframe 3
    for (int k = 0; k < 6; ++k) {
      if (k == 0) StartRecording(*m.s);
      results.push_back(m.Tick());
    }
  }
  const std::vector<TickStatus> want = {TickStatus::Ok,
                                        TickStatus::Ok,
                                        TickStatus::Ok,
                                        TickStatus::CannotWriteFile,
                                        TickStatus::CannotWriteFile,
                                        TickStatus::CannotWriteFile};
  EXPECT_EQ(results, want);
  EXPECT_EQ(m.s->Writer.BytesWritten, 804);
  EXPECT_EQ(m.s->Writer.LastError, EFBIG);
  EXPECT_EQ(m.file.Bytes().size(), 16u + 804u);
  m.Stop();
  EXPECT_EQ(m.file.Bytes().size(), 16u + 804u);
  // The status agrees with the file: its one record holds two ticks.
  EXPECT_EQ(m.view.last, "2 frames, 0 kbytes");
}

TEST(FrameTick, DeviceThatRefusesEveryWrite) {
  auto s = std::make_unique<EncoderState>();
  ASSERT_EQ(CreateMovieFile(s->Writer, "/dev/full"), MovieStatus::Ok);
  EXPECT_EQ(WriteMovieHeader(s->Writer, 40, 40, 18), MovieStatus::CannotWriteFile);
  CloseMovieFile(s->Writer);

  ASSERT_EQ(CreateMovieFile(s->Writer, "/dev/full"), MovieStatus::Ok);
  auto gray = PictureSource::Gray(10);
  NoPresentation view;
  BeginMovie(*s, {40, 40, 1, kDitherNone, 18});
  StartRecording(*s);
  EXPECT_EQ(FrameTick(*s, 0, gray, view), TickStatus::Ok) << "the first half waits in the writer";
  EXPECT_EQ(FrameTick(*s, 0, gray, view), TickStatus::CannotWriteFile);
  EXPECT_EQ(s->Writer.BytesWritten, 0);
  EXPECT_EQ(s->Writer.LastError, ENOSPC);
  EXPECT_EQ(FrameTick(*s, 0, gray, view), TickStatus::CannotWriteFile);
  EXPECT_EQ(s->RecordedTickCount, 0) << "frames that no file takes are not counted";
  EndMovie(*s, view);
  EXPECT_EQ(s->Writer.Handle, -1);
}

// A source that gives a picture for a number of grabs and then a fixed answer.
class EndingSource final : public FrameSource {
 public:
  EndingSource(int pictures, GrabResult then) : pictures_(pictures), then_(then) {}
  GrabResult Grab(const MovieParams& p, uint8_t* buffer) override {
    if (pictures_ == 0) return then_;
    --pictures_;
    return gray_.Grab(p, buffer);
  }

 private:
  int pictures_;
  GrabResult then_;
  PictureSource gray_ = PictureSource::Gray(128);
};

TEST(FrameTick, GrabWithoutPictureEndsTheTickBeforeAnythingIsCounted) {
  const struct {
    const char* name;
    GrabResult then;
    TickStatus want;
  } cases[] = {
      {"end of input", GrabResult::End, TickStatus::InputEnded},
      {"failed grab", GrabResult::Failed, TickStatus::CannotGrab},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EndingSource source(3, c.then);  // the third picture starts a pair that never ends
    Movie m({40, 40, 1, kDitherNone, 18}, source);
    StartRecording(*m.s);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(m.Tick(), TickStatus::Ok);
    const int64_t ticks = m.s->TickCount, bytes = m.s->Writer.BytesWritten;
    EXPECT_EQ(m.Tick(), c.want);
    EXPECT_EQ(m.s->TickCount, ticks);
    EXPECT_EQ(m.s->Writer.BytesWritten, bytes);
    m.Stop();
    EXPECT_EQ(m.file.Bytes().size(), 16u + 804u);  // the half record is cut at Stop
  }
}

}  // namespace
}  // namespace brisklet
