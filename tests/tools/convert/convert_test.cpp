// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-convert as a user runs it: options, messages, exit status and the bytes it writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "convert_cli.h"

namespace {

using brisklet::test::Convert;
using brisklet::test::ReadBytes;
using brisklet::test::RunResult;

// The stream is a temporary, so it is flushed and closed when the statement ends. The bytes are on
// file before the next line starts a converter, and an earlier file at that path is truncated.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Tests call this again for the same name instead of keeping the result, so the path must stay the
// same within a test.
std::string Tmp(const std::string& name) { return brisklet::test::TestFile("." + name); }

std::string Data(const std::string& name) { return std::string(TEST_DATA) + "/convert/" + name; }

// Frames of uniform gray, w by h screen pixels each.
std::vector<uint8_t> GrayFrames(int frames, int w, int h, uint8_t g) {
  // A pixel takes three bytes, so GrayFrames(4, 40, 40, 128) holds 4 * 40 * 40 * 3 = 19200 of
  // them. The cast on the first factor keeps the whole product in size_t rather than int.
  return std::vector<uint8_t>(size_t(frames) * w * h * 3, g);
}

// Gives each test an output path with nothing at it, so that a movie found there afterwards comes
// from the test's own run.
class ConvertTest : public ::testing::Test {
 protected:
  // A movie left by an earlier run would be refused by the runs without -y, and would spoil the
  // checks that no movie was made.
  void SetUp() override {
    out = Tmp("out.mvi");
    std::remove(out.c_str());
  }
  std::string out;
};

TEST_F(ConvertTest, GrayScreenGivesTheKnownRecords) {
  WriteBytes(Tmp("gray.raw"), GrayFrames(4, 40, 40, 128));
  const RunResult r =
      Convert("--raw --width 40 --height 40 --dither none " + Tmp("gray.raw") + " " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "4 frames, 1 kbytes\n");
  const auto bytes = ReadBytes(out);
  // Two frames make one record, so four frames give two. At 40 by 40 a record is 4 bytes plus four
  // subframes of 5 bytes by 40 rows: 4 + 4 * 200 = 804. The assertion also guards the indexing
  // below, which would run past a shorter file.
  ASSERT_EQ(bytes.size(), 16u + 2 * 804u);
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16),
            (std::vector<uint8_t>{'B', 'R', 'K', 1, 40, 40, 18, 0, 0, 16, 0, 0, 0, 0, 0, 0}));
  // The index skips the 16-byte file header, the record's first 4 bytes and the 200 bytes of the
  // first subframe. 0xAA sets every other pixel of the eight.
  EXPECT_EQ(bytes[16 + 4 + 200], 0xAA);  // subframe 2, row 0: level 5
}

TEST_F(ConvertTest, StandardInputAndPaused) {
  WriteBytes(Tmp("gray.raw"), GrayFrames(6, 40, 40, 10));
  RunResult r = Convert("--raw --width 40 --height 40 --paused - " + out + " < " + Tmp("gray.raw"));
  ASSERT_EQ(r.status, 0) << r.err;
  // With --paused and no events to resume it, the session records nothing from the six frames, but
  // the file still gets its 16-byte header.
  EXPECT_EQ(ReadBytes(out).size(), 16u);
  EXPECT_EQ(r.err, "0 frames, 0 kbytes\n");
}

// A pipe is read once a program writes to it, whichever of the two starts first.
TEST_F(ConvertTest, PipeIsReadOnceAProgramWritesToIt) {
  const std::string fifo = Tmp("feed");
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const RunResult r = Convert("--raw --width 40 --height 40 " + fifo + " " + out);
    // _exit ends the forked copy at once, without running the test program's exit handlers or
    // flushing its inherited buffers a second time. The converter's status travels to the parent
    // as the exit code.
    _exit(r.status);
  }
  const auto frames = GrayFrames(4, 40, 40, 128);
  std::ofstream(fifo, std::ios::binary)  // waits here until the converter opens its end
      .write(reinterpret_cast<const char*>(frames.data()), std::streamsize(frames.size()));
  int status = 0;
  // The movie may be read only after this wait; before it the converter could still be writing.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadBytes(out).size(), 16u + 2 * 804u);
}

TEST_F(ConvertTest, StillScreenAtACompressionLevel) {
  // At 50% zoom each movie pixel covers two screen pixels each way, so a 96 by 72 movie needs
  // input frames of 192 by 144.
  WriteBytes(Tmp("still.raw"), GrayFrames(10, 96 * 2, 72 * 2, 77));
  const RunResult r = Convert("--raw --zoom 50 --compression 1 " + Tmp("still.raw") + " " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  // Ten frames make five records. One has the full 4 + 4 * 12 * 72 = 3460 bytes, and the other
  // four share just 48, because an unchanged screen leaves almost nothing to store.
  EXPECT_EQ(ReadBytes(out).size(), 16u + (4 + 4 * 12 * 72) + 12 * 4);
}

// The golden movies: twelve frames of moving content through every dither
// method with a scripted session (bars moved, compression changed, a pause
// and a resume). Any change to what the encoder writes shows up here.
TEST_F(ConvertTest, GoldenMovies) {
  const char* methods[] = {"none", "ordered", "floyd-steinberg"};
  for (const char* method : methods) {
    // All methods write to the same path, so from the second round on the movie exists and -y is
    // needed. It stands last to show that options may also follow the file names.
    const RunResult r = Convert(
        std::string("--raw --width 40 --height 40 --compression 6 --dither ") + method +
        " --events " + Data("session.events") + " " + Data("moving.raw") + " " + out + " -y");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadBytes(out), ReadBytes(Data(std::string("moving-") + method + ".mvi")))
        << method << ": the movie differs from its golden file";
  }
}

TEST_F(ConvertTest, ExistingOutputIsLeftAloneWithoutY) {
  WriteBytes(Tmp("gray.raw"), GrayFrames(2, 40, 40, 1));
  WriteBytes(out, {1, 2, 3});
  RunResult r = Convert("--raw --width 40 --height 40 " + Tmp("gray.raw") + " " + out);
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.err.find("exists"), std::string::npos) << r.err;
  // The three bytes must survive the refusal, which shows that the output is not truncated before
  // the check for an existing file.
  EXPECT_EQ(ReadBytes(out), (std::vector<uint8_t>{1, 2, 3}));
  r = Convert("--raw --width 40 --height 40 -y " + Tmp("gray.raw") + " " + out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(out).size(), 16u + 804u);
}

// Whole frames before a cut are kept: five frames and a bit make two records
// (the fifth frame's pair is unfinished, so cut off at Stop).
TEST_F(ConvertTest, InputCutInsideAFrame) {
  auto frames = GrayFrames(5, 40, 40, 200);
  // A frame is 40 * 40 * 3 = 4800 bytes, so the extra 1000 cannot complete a sixth one and are
  // reported as left over.
  frames.resize(frames.size() + 1000, 200);
  WriteBytes(Tmp("cut.raw"), frames);
  const RunResult r = Convert("--raw --width 40 --height 40 " + Tmp("cut.raw") + " " + out);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("1000 bytes left over"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(out).size(), 16u + 2 * 804u);
}

TEST_F(ConvertTest, DeviceThatRefusesWrites) {
  WriteBytes(Tmp("gray.raw"), GrayFrames(2, 40, 40, 1));
  // On Linux /dev/full opens normally and fails each write with ENOSPC, so this reaches the write
  // error and not the create error. -y is given because the path already exists.
  const RunResult r = Convert("--raw --width 40 --height 40 -y " + Tmp("gray.raw") + " /dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "brisklet-convert: Cannot write file /dev/full: No space left on device\n");
}

// Help that cannot be printed is a failure, with the reason.
TEST_F(ConvertTest, StandardOutputThatRefusesWrites) {
  for (const char* option : {"--help", "--version"}) {
    // Buffered text can seem written until it is flushed, so a program that ignored the flush
    // result would exit with 0 here.
    const RunResult r = Convert(std::string(option) + " > /dev/full");
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.err, "brisklet-convert: cannot write to standard output: No space left on device\n")
        << option;
  }
}

// Past the file size limit a write fails as on a full disk: a message, and
// the movie keeps its whole records.
TEST_F(ConvertTest, FileSizeLimit) {
  WriteBytes(Tmp("gray.raw"), GrayFrames(8, 96, 72, 90));
  // The limit has to be set in the same shell that starts the converter, so this goes through
  // std::system directly and collects standard error in a file. The test process keeps its own
  // limit.
  const std::string command = "ulimit -f 10 && " + std::string(BRISKLET_CONVERT) + " --raw " +
                              Tmp("gray.raw") + " " + out + " 2>" + Tmp("stderr.txt");
  const int raw = std::system(command.c_str());
  // Exceeding the limit raises SIGXFSZ, which by default kills the process; the converter has to
  // outlive it to print its message.
  ASSERT_TRUE(WIFEXITED(raw)) << "ended by a signal";
  EXPECT_EQ(WEXITSTATUS(raw), 1);
  const auto err = ReadBytes(Tmp("stderr.txt"));
  EXPECT_NE(std::string(err.begin(), err.end())
                .find("Cannot write file " + out +
                      ": File too large; it keeps the records before the failure"),
            std::string::npos);
  // 5 or 10 KiB, as the shell counts blocks: whole 96 by 72 records of 3460 bytes, not all four.
  const size_t size = ReadBytes(out).size();
  // The full movie would be 16 + 4 * 3460 = 13856 bytes. A limit of 5120 bytes has room for one
  // whole record, and one of 10240 for two, so the exact size is left open and only whole records
  // are required.
  EXPECT_GT(size, 16u);
  EXPECT_LT(size, 16u + 4 * 3460u);
  EXPECT_EQ((size - 16) % 3460, 0u) << size;
}

// Standard input on a terminal (here script's) would wait for typing.
TEST_F(ConvertTest, StandardInputOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  // script runs the command on a pseudo-terminal, and -e passes on its exit status. The typescript
  // goes to /dev/null, since the same text is captured from script's own output.
  const std::string command = "script -qec '" + std::string(BRISKLET_CONVERT) + " --raw - " + out +
                              "' /dev/null > " + Tmp("screen.txt") + " 2>&1 < /dev/null";
  EXPECT_NE(std::system(command.c_str()), 0);
  const auto screen = ReadBytes(Tmp("screen.txt"));
  EXPECT_NE(std::string(screen.begin(), screen.end())
                .find("brisklet-convert: standard input is a terminal"),
            std::string::npos);
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "no movie is made";
}

TEST_F(ConvertTest, EventsStopEndsTheMovie) {
  WriteBytes(Tmp("gray.raw"), GrayFrames(8, 40, 40, 60));
  WriteBytes(Tmp("stop.events"), {'2', ' ', 's', 't', 'o', 'p', '\n'});
  const RunResult r = Convert("--raw --width 40 --height 40 --events " + Tmp("stop.events") + " " +
                              Tmp("gray.raw") + " " + out);
  ASSERT_EQ(r.status, 0) << r.err;
  // The stop at tick 2 lets frames 0 and 1 through, which make one record; the other six frames
  // are ignored. Its 804 bytes are less than 1024, so the status shows 0 kbytes.
  EXPECT_EQ(ReadBytes(out).size(), 16u + 804u);
  EXPECT_EQ(r.err, "2 frames, 0 kbytes\n");
}

struct BadCase {
  // Capitalized words such as RAW or OUT stand for paths that the test fills in. Shell
  // redirections may be included too.
  const char* args;
  const char* message;  // part of the one-line message
  int status;
};

// Deriving from ConvertTest brings in its SetUp, so the output path is empty before each case.
class BadInputTest : public ConvertTest, public ::testing::WithParamInterface<BadCase> {};

TEST_P(BadInputTest, ClearMessageAndNoMovie) {
  const BadCase c = GetParam();
  WriteBytes(Tmp("one.raw"), GrayFrames(1, 96, 72, 1));
  WriteBytes(Tmp("bad.events"), {'0', ' ', 'r', 'e', 'c', 'o', 'r', 'd', '\n', '3', ' ', 'c', 't',
                                 'h', ' ', '2', '0', '0', '\n'});
  WriteBytes(Tmp("empty.raw"), {});
  // mkfifo fails if the path exists, so a pipe left by an earlier run has to go first.
  std::remove(Tmp("pipe").c_str());
  ASSERT_EQ(mkfifo(Tmp("pipe").c_str(), 0600), 0);
  std::filesystem::create_directories(Tmp("folder"));
  std::string args = c.args;
  for (auto [key, value] : {std::pair<std::string, std::string>{"RAW", Tmp("one.raw")},
                            {"EVENTS", Tmp("bad.events")},
                            {"EMPTY", Tmp("empty.raw")},
                            {"PIPE", Tmp("pipe")},
                            {"FOLDER", Tmp("folder")},
                            {"OUT", out}}) {
    // Replaces each occurrence, so "RAW RAW" becomes the same path twice. A path must not contain
    // its own key, or this loop would never end, nor a key that comes later in the list.
    for (size_t at; (at = args.find(key)) != std::string::npos;)
      args.replace(at, key.size(), value);
  }
  const RunResult r = Convert(args);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "no movie is made";
  // For cases that name RAW as the output, this is the check that counts: the one 96 by 72 frame
  // must still be 20736 bytes long.
  EXPECT_EQ(ReadBytes(Tmp("one.raw")).size(), 96u * 72 * 3) << "the input is untouched";
}

// Status 2 goes with faults in the options, the arguments or the reading of the events file, and 1
// with an input or output that cannot be used. Cases whose output already exists pass -y, so that
// the plain refusal to overwrite cannot hide the message under test. /dev/zero never ends, so that
// case finishes only because reading stops at a size limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadCase{"--raw --width 41 RAW OUT", "--width must be 40 to 96 in steps of 8", 2},
        BadCase{"--raw --height 82 RAW OUT", "--height must be 40 to 80", 2},
        BadCase{"--raw --zoom 75 RAW OUT", "--zoom must be 100 or 50", 2},
        BadCase{"--raw --dither fancy RAW OUT", "--dither must be", 2},
        BadCase{"--raw --compression 129 RAW OUT", "--compression must be 0 to 128", 2},
        BadCase{"--raw --brightness -1 RAW OUT", "--brightness must be 0 to 1024", 2},
        BadCase{"--raw --contrast x RAW OUT", "--contrast must be 0 to 1024", 2},
        BadCase{"--raw --bogus RAW OUT", "unknown option '--bogus'", 2},
        BadCase{"--raw RAW", "missing OUTPUT", 2},
        BadCase{"--raw --width", "--width needs a value", 2},
        BadCase{"--raw --events EVENTS RAW OUT", "line 2: cth must be 0 to 128", 2},
        BadCase{"--raw --events /nonexistent RAW OUT", "cannot open events file", 2},
        BadCase{"--raw /nonexistent/in.raw OUT", "cannot open /nonexistent/in.raw", 1},
        BadCase{"--raw RAW /nonexistent/dir/out.mvi",
                "Cannot create file /nonexistent/dir/out.mvi: No such file or directory", 1},
        BadCase{"--raw --width 48 --width 56 RAW OUT", "'--width' is given twice", 2},
        BadCase{"--raw -y -y RAW OUT", "'-y' is given twice", 2},
        BadCase{"--raw --width 9999999999999999999999999999999999999999999999999999999999 RAW OUT",
                "not '9999999999999999999999999999999999999999...'", 2},
        BadCase{"--raw RAW -", "a movie cannot be written to standard output", 2},
        BadCase{"--raw EMPTY OUT", "empty.raw holds no frames", 1},
        BadCase{"--raw - OUT < /dev/null", "standard input holds no frames", 1},
        BadCase{"--raw -y RAW RAW", "one.raw is the input", 1},
        BadCase{"--raw -y - RAW < RAW", "one.raw is the input", 1},
        BadCase{"--raw -y RAW PIPE", "pipe: it is a pipe, not a file", 1},
        BadCase{"--raw -y RAW FOLDER", "folder: it is a folder", 1},
        BadCase{"--raw --events FOLDER RAW OUT", "cannot read events file", 2},
        BadCase{"--raw --events /dev/zero RAW OUT", "larger than 16 MiB", 2},
        BadCase{"--raw -y --events EMPTY RAW EMPTY", "empty.raw is the events file", 1}));

}  // namespace
