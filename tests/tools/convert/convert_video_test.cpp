// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-convert on video files as a user runs it: the same movie as from the
// same pictures given raw, its messages and exit status, and the progress line.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "convert_cli.h"
#include "test_pictures.h"

namespace brisklet {
namespace {

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

std::string Video(const std::string& name) {
  return std::string(BRISKLET_TEST_VIDEOS) + "/" + name;
}
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

using test::Convert;
using test::ReadBytes;
using test::RunResult;
std::string TestTmp(const std::string& suffix) { return test::TestFile(suffix); }

// The ticks' pictures written out raw, as the numbered frames they must show.
void WriteTickFrames(const std::string& path, const std::vector<int>& numbers, int width,
                     int height) {
  std::ofstream out(path, std::ios::binary);
  for (int n : numbers) {
    const std::vector<uint8_t> picture = test::NumberedPicture(n, width, height);
    out.write(reinterpret_cast<const char*>(picture.data()), std::streamsize(picture.size()));
  }
}

struct SameMovieCase {
  const char* name;
  const char* file;  // lossless, the size of the grab, so that no scaling blurs it
  int fps, frames, width, height;
  const char* start;     // as given to --start, nullptr for none
  int64_t startUs;       // the same in microseconds
  const char* duration;  // as given to --duration, nullptr for none
  int64_t durationUs;    // the same in microseconds, -1 for none
  const char* options;   // movie options, the same for both runs
};

std::ostream& operator<<(std::ostream& out, const SameMovieCase& c) { return out << c.name; }

class SameMovieTest : public testing::TestWithParam<SameMovieCase> {};

// A lossless video makes the same movie as its ticks' pictures given raw:
// the frame choice, the grab layout and every movie option agree.
TEST_P(SameMovieTest, VideoAndRawFramesMakeTheSameMovie) {
  const SameMovieCase& c = GetParam();
  const std::string raw = TestTmp(".raw");
  const std::string fromRaw = TestTmp("-raw.mvi");
  const std::string fromVideo = TestTmp("-video.mvi");
  const std::string events = TestTmp(".events");
  WriteTickFrames(raw, test::ConstantRateTicks(c.fps, c.frames, c.startUs, c.durationUs), c.width,
                  c.height);
  WriteText(events, "3 pause\n7 cth 20\n9 record\n14 bright 700\n");
  std::string options = c.options;
  for (size_t at; (at = options.find("EVENTS")) != std::string::npos;)
    options.replace(at, 6, events);

  RunResult r = Convert("-y --raw " + options + " " + raw + " " + fromRaw);
  ASSERT_EQ(r.status, 0) << r.err;
  std::string videoOptions = options;
  if (c.start) videoOptions += std::string(" --start ") + c.start;
  if (c.duration) videoOptions += std::string(" --duration ") + c.duration;
  r = Convert("-y " + videoOptions + " " + Video(c.file) + " " + fromVideo);
  ASSERT_EQ(r.status, 0) << r.err;

  const std::vector<uint8_t> expected = ReadBytes(fromRaw);
  EXPECT_GT(expected.size(), 16u + 1000u) << "a movie with records";
  EXPECT_TRUE(ReadBytes(fromVideo) == expected) << "the movies differ";
}

INSTANTIATE_TEST_SUITE_P(
    Options, SameMovieTest,
    testing::Values(
        SameMovieCase{"WholeVideo", "n25.nut", 25, 100, 192, 160, nullptr, 0, nullptr, -1,
                      "--width 96 --height 80 --zoom 50"},
        SameMovieCase{"StartAndDuration", "n25.nut", 25, 100, 192, 160, "1.5", 1500000, "2",
                      2000000, "--width 96 --height 80 --zoom 50 --dither ordered --compression 8"},
        // At 100% zoom, with the bars, a paused start and a scripted session.
        SameMovieCase{"FullZoomSession", "small30.nut", 30, 60, 96, 80, "0:00.4", 400000, nullptr,
                      -1,
                      "--width 96 --height 80 --dither none --brightness 600 --contrast 300 "
                      "--paused --events EVENTS"}),
    CaseName<SameMovieCase>);

struct BadVideoCase {
  const char* name;
  const char* args;     // VIDEOS stands for the test videos' folder
  const char* message;  // part of the one-line message
  int status;
};

std::ostream& operator<<(std::ostream& out, const BadVideoCase& c) { return out << c.name; }

class BadVideoTest : public testing::TestWithParam<BadVideoCase> {};

TEST_P(BadVideoTest, ClearMessageAndNoMovie) {
  const BadVideoCase& c = GetParam();
  const std::string out = TestTmp(".mvi");
  std::remove(out.c_str());
  std::string args = c.args;
  for (size_t at; (at = args.find("VIDEOS")) != std::string::npos;)
    args.replace(at, 6, BRISKLET_TEST_VIDEOS);
  const std::string pipe = TestTmp(".pipe");
  std::remove(pipe.c_str());
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (size_t at; (at = args.find("PIPE")) != std::string::npos;) args.replace(at, 4, pipe);
  const RunResult r = Convert(args + " " + out);
  EXPECT_EQ(r.status, c.status) << r.err;
  EXPECT_EQ(r.err.rfind("brisklet-convert: ", 0), 0u) << r.err;
  EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "no movie is made";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadVideoTest,
    testing::Values(
        BadVideoCase{"Missing", "VIDEOS/missing.mp4", "missing.mp4: cannot open", 1},
        BadVideoCase{"SoundOnly", "VIDEOS/sound.wav", "sound.wav: has no video stream", 1},
        BadVideoCase{"SongWithCoverArt", "VIDEOS/cover.mp3", "cover.mp3: has no video stream", 1},
        BadVideoCase{"M4aWithCoverArt", "VIDEOS/cover.m4a", "cover.m4a: has no video stream", 1},
        BadVideoCase{"UnknownCodec", "VIDEOS/unknown_codec.avi", "cannot decode its video", 1},
        BadVideoCase{"StartPastTheEnd", "--start 4.5 VIDEOS/n25.nut",
                     "n25.nut: the start, 4.500 s, lies past the end of the video", 1},
        BadVideoCase{"BadFit", "--fit zoom VIDEOS/n25.nut", "--fit must be pad, crop or stretch",
                     2},
        BadVideoCase{"BadStart", "--start 1:60 VIDEOS/n25.nut", "--start must be a time", 2},
        BadVideoCase{"ZeroDuration", "--duration 0 VIDEOS/n25.nut",
                     "--duration must be longer than 0", 2},
        BadVideoCase{"StartWithRaw", "--raw --start 1 VIDEOS/n25.nut",
                     "--start is for video files, not --raw frames", 2},
        BadVideoCase{"FitWithRaw", "--raw --fit crop VIDEOS/n25.nut",
                     "--fit is for video files, not --raw frames", 2},
        // FFmpeg's own open of a pipe would wait for a writer that never comes.
        BadVideoCase{"Folder", "VIDEOS", "videos: cannot open", 1}),
    CaseName<BadVideoCase>);

// Without a terminal, with --quiet or not, only the status is written, its
// kbytes those of the movie's records; damage is remarked on after the
// status, and the movie is still made.
TEST(ConvertVideoMessages, StatusRemarksAndQuiet) {
  const struct {
    const char* args;
    const char* remark;
  } cases[] = {
      {"--width 96 --height 80 --zoom 50 VIDEOS/n25.nut", ""},
      {"--quiet VIDEOS/n25.nut", ""},
      {"VIDEOS/broken_frame.avi", "brisklet-convert: skipped 1 damaged packet\n"},
  };
  for (const auto& c : cases) {
    std::string args = c.args;
    args.replace(args.find("VIDEOS"), 6, BRISKLET_TEST_VIDEOS);
    const RunResult r = Convert("-y " + args + " " + TestTmp(".mvi"));
    EXPECT_EQ(r.status, 0) << c.args;
    const size_t movieBytes = ReadBytes(TestTmp(".mvi")).size();
    EXPECT_GT(movieBytes, 16u) << c.args;
    // 100 frames at 25 fps last 4 s: 64 ticks of 63 ms.
    const std::string status =
        "64 frames, " + std::to_string((movieBytes - 16) >> 10) + " kbytes\n";
    EXPECT_EQ(r.err, status + c.remark) << c.args;
  }
}

// '-' reads the video from standard input: the same movie as from the file,
// also with a start, which then cannot seek and decodes up to it.
TEST(ConvertVideoInput, StandardInput) {
  const std::string options = "-y --width 96 --height 80 --zoom 50 --start 2 ";
  RunResult r = Convert(options + Video("n25.nut") + " " + TestTmp("-file.mvi"));
  ASSERT_EQ(r.status, 0) << r.err;
  r = Convert(options + "- " + TestTmp("-pipe.mvi") + " < " + Video("n25.nut"));
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(ReadBytes(TestTmp("-file.mvi")).size(), 16u);
  EXPECT_TRUE(ReadBytes(TestTmp("-pipe.mvi")) == ReadBytes(TestTmp("-file.mvi")));
  r = Convert("-y - " + TestTmp("-none.mvi") + " < /dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("brisklet-convert: standard input: ", 0), 0u) << r.err;
}

// After "--" a video and a movie may have names that start with "-": the
// same movie as from any other name.
TEST(ConvertVideoInput, NamesThatStartWithADashAfterTheDoubleDash) {
  const std::string dir = TestTmp(".dash");
  ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir '" + dir + "' && cp '" + Video("n25.nut") +
                         "' '" + dir + "/-x.nut'")
                            .c_str()),
            0);
  RunResult r = Convert("-y " + Video("n25.nut") + " " + dir + "/plain.mvi");
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string line = "cd '" + dir + "' && " + BRISKLET_CONVERT + " -y -- -x.nut -x.mvi 2>err";
  const int raw = std::system(line.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << ReadBytes(dir + "/err").size();
  EXPECT_GT(ReadBytes(dir + "/-x.mvi").size(), 16u);
  EXPECT_TRUE(ReadBytes(dir + "/-x.mvi") == ReadBytes(dir + "/plain.mvi"));
}

// On a terminal (here the pseudo-terminal of script(1)) a progress line is
// kept up to date and cleared before the status; --quiet leaves only the status.
TEST(ConvertVideoMessages, ProgressOnATerminal) {
  if (std::system("command -v script >/dev/null 2>&1") != 0) GTEST_SKIP() << "no script(1)";
  const std::string screen = TestTmp(".screen");
  auto onTerminal = [&](const std::string& args) {
    const std::string command = "script -qec '" + std::string(BRISKLET_CONVERT) + " -y " + args +
                                " " + Video("whole.ts") + " " + TestTmp(".mvi") + "' /dev/null > " +
                                screen + " 2>&1 < /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(screen, std::ios::binary);
    return std::string{std::istreambuf_iterator<char>(in), {}};
  };
  // 10 s of video: 159 ticks, and its last picture once more to finish the last record.
  auto status = [&] {
    return "160 frames, " + std::to_string((ReadBytes(TestTmp(".mvi")).size() - 16) >> 10) +
           " kbytes\r\n";
  };
  const std::string shown = onTerminal("");
  EXPECT_NE(shown.find("/159 ticks"), std::string::npos) << shown;
  EXPECT_NE(shown.find(" elapsed"), std::string::npos) << shown;
  EXPECT_NE(shown.find("x real time"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\r\033[K" + status()), std::string::npos) << shown;
  EXPECT_EQ(onTerminal("--quiet"), status());
}

// A video ends on a whole record: a last picture that starts a record is
// shown for one more tick. So one picture, however it comes, makes a movie.
TEST(ConvertVideoInput, OnePictureMakesOneRecord) {
  const char* const inputs[] = {"VIDEOS/one_frame.nut", "VIDEOS/picture.png",
                                "--duration 0.000001 VIDEOS/n25.nut"};
  for (const char* input : inputs) {
    std::string args = input;
    args.replace(args.find("VIDEOS"), 6, BRISKLET_TEST_VIDEOS);
    const RunResult r = Convert("-y " + args + " " + TestTmp(".mvi"));
    EXPECT_EQ(r.status, 0) << input << ": " << r.err;
    EXPECT_EQ(r.err, "2 frames, 3 kbytes\n") << input;
    EXPECT_EQ(ReadBytes(TestTmp(".mvi")).size(), 16u + 4 + 4 * 12 * 72) << input;
  }
  std::remove(TestTmp(".mvi").c_str());
}

// A video cut short (the first tenth of a file that states 10 s) makes the
// movie of what it holds, and says where it ends: a remark, as for damaged
// packets, since the movie is whole for all the file holds.
TEST(ConvertVideoMessages, AVideoCutShortIsRemarkedOn) {
  const RunResult r = Convert("-y " + Video("cut.mkv") + " " + TestTmp(".mvi"));
  EXPECT_EQ(r.status, 0) << r.err;
  const std::regex said(
      "^\\d+ frames, \\d+ kbytes\nbrisklet-convert: the video ends at 0:0\\d\\.\\d\\d, before the "
      "10\\.0 s its file states: the file may be cut short\n$");
  EXPECT_TRUE(std::regex_search(r.err, said)) << r.err;
  EXPECT_GT(ReadBytes(TestTmp(".mvi")).size(), 16u + 3460u);
  // The whole video, read through to its stated end, has nothing to remark.
  const RunResult whole = Convert("-y " + Video("whole.ts") + " " + TestTmp(".mvi"));
  EXPECT_EQ(whole.err.find("ends at"), std::string::npos) << whole.err;
  std::remove(TestTmp(".mvi").c_str());
}

// An mp4 keeps its index at the end unless it was made for streaming: read
// from a pipe, the converter cannot go back for it, and says so.
TEST(ConvertVideoMessages, AnMp4OnAPipeNeedsItsIndexFirst) {
  const std::string out = TestTmp(".mvi");
  std::remove(out.c_str());
  const RunResult r = Convert("- " + out + " < " + Video("n30.mp4"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err.rfind("brisklet-convert: standard input: cannot read any picture: an mp4 or mov "
                        "file with its index at the end needs a seekable file, not a pipe",
                        0),
            0u)
      << r.err;
  EXPECT_NE(access(out.c_str(), F_OK), 0) << "no movie is made";
  EXPECT_EQ(Convert(Video("n30.mp4") + " " + out).status, 0) << "the file itself is good";
  std::remove(out.c_str());
}

}  // namespace
}  // namespace brisklet
