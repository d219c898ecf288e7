// SPDX-License-Identifier: GPL-3.0-or-later
// Which frame each tick gets from a video, on videos whose frames show their
// numbers (made by make_test_videos.sh): constant and variable frame rates,
// seeking, the end, fit modes, rotation, damage and the errors.
#include "convert/video_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "convert/time_text.h"
#include "test_pictures.h"

namespace brisklet {
namespace {

template <typename Case>
std::string CaseName(const testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

constexpr int kGridWidth = 192;  // 96 by 80 at 50%
constexpr int kGridHeight = 160;
constexpr size_t kGrabBytes = kGridWidth * kGridHeight * 3;
constexpr MovieParams kGrabParams = {96, 80, 2, kDitherFloydSteinberg, 18};
static_assert(CaptureBytes(kGrabParams) == kGrabBytes);

// The decoders' own complaints about the damaged test files are expected;
// the input reports what matters through Problem().
std::string VideoPath(const std::string& name) {
  return std::string(BRISKLET_TEST_VIDEOS) + "/" + name;
}

int64_t Time(const char* text) {
  const std::optional<int64_t> t = ParseTimeSpec(text);
  EXPECT_TRUE(t.has_value()) << text;
  return t.value_or(0);
}

VideoInputOptions Options(const std::string& name, const char* start = "0",
                          const char* duration = nullptr, FitMode fit = FitMode::Pad) {
  VideoInputOptions options;
  options.Path = VideoPath(name);
  options.Width = kGridWidth;
  options.Height = kGridHeight;
  options.Fit = fit;
  options.StartMicroseconds = Time(start);
  options.DurationMicroseconds = duration ? Time(duration) : -1;
  return options;
}

// Everything one run of the input gave.
struct Reading {
  std::vector<std::vector<uint8_t>> grabs;
  std::vector<int> numbers;  // the frame number each tick showed
  GrabResult last = GrabResult::Failed;
  std::string problem;  // the open error, or Problem() at the end
  int64_t expected = -1;
  VideoInputStats stats;
};

Reading ReadAll(const VideoInputOptions& options) {
  Reading run;
  Result<std::unique_ptr<VideoFrameInput>> opened = OpenVideoInput(options);
  if (!opened) {
    run.problem = opened.Error();
    return run;
  }
  VideoFrameInput* const input = opened->get();
  run.expected = input->ExpectedTicks();
  std::vector<uint8_t> grab(kGrabBytes);
  while ((run.last = input->Grab(kGrabParams, grab.data())) == GrabResult::Picture) {
    run.numbers.push_back(test::ReadNumber(grab.data(), kGridWidth, kGridHeight));
    run.grabs.push_back(grab);
    if (run.grabs.size() > 10000) break;  // a runaway input fails below, not here
  }
  run.problem = input->Problem();
  run.stats = input->Stats();
  return run;
}

using test::ConstantRateTicks;

// Ticks that showed a frame for the first time: each needs one scaling.
int64_t FramesShown(const std::vector<int>& numbers) {
  int64_t shown = 0;
  for (size_t i = 0; i < numbers.size(); ++i) shown += i == 0 || numbers[i] != numbers[i - 1];
  return shown;
}

struct RateCase {
  const char* name;
  const char* file;
  int fps;
  int frames;
  const char* start;
  const char* duration;     // nullptr: to the end
  const char* remark = "";  // what Problem() says at the end
};

std::ostream& operator<<(std::ostream& out, const RateCase& c) { return out << c.name; }

class ConstantRateTest : public testing::TestWithParam<RateCase> {};

TEST_P(ConstantRateTest, TickShowsTheFrameOfItsTime) {
  const RateCase& c = GetParam();
  const Reading run = ReadAll(Options(c.file, c.start, c.duration));
  ASSERT_EQ(run.last, GrabResult::End) << run.problem;
  EXPECT_EQ(run.problem, c.remark);
  const std::vector<int> expected =
      ConstantRateTicks(c.fps, c.frames, Time(c.start), c.duration ? Time(c.duration) : -1);
  EXPECT_EQ(run.numbers, expected);
  // For the progress bar: the file's stated length may leave out the last frame.
  EXPECT_NEAR(static_cast<double>(run.expected), static_cast<double>(expected.size()), 1.0);
  // Each frame shown is scaled once, however many ticks show it.
  EXPECT_EQ(run.stats.FramesScaled, FramesShown(run.numbers));
}

INSTANTIATE_TEST_SUITE_P(
    Videos, ConstantRateTest,
    testing::Values(
        RateCase{"Lossless25", "n25.nut", 25, 100, "0", nullptr},
        RateCase{"H264At30", "n30.mp4", 30, 120, "0", nullptr},
        RateCase{"H264At60", "n60.mp4", 60, 240, "0", nullptr},
        RateCase{"JpegAt24", "n24.avi", 24, 120, "0", nullptr},
        // Its first frame lies at 1.48 s: times count from the stream's start.
        RateCase{"TransportStream", "n25.ts", 25, 100, "0", nullptr},
        // Halfway through, the frames grow from 192 x 160 to 320 x 240.
        // Joined with a gap in the stream's packet counters, which the file marks as damage.
        RateCase{"SizeChangesMidway", "sizes.ts", 25, 100, "0", nullptr,
                 "found 1 packet marked as damaged"},
        // Decoded at a quarter of its size.
        RateCase{"JpegFourTimesTheGrab", "big.avi", 24, 48, "0", nullptr},
        RateCase{"LosslessStart", "n25.nut", 25, 100, "1.5", nullptr},
        // Frame 63 starts at exactly 2.52 s and is the one shown then.
        RateCase{"StartOnAFrame", "n25.nut", 25, 100, "2.52", nullptr},
        RateCase{"H264StartAsClock", "n30.mp4", 30, 120, "00:00:02.01", nullptr},
        RateCase{"H264StartNearTheEnd", "n60.mp4", 60, 240, "3.5", nullptr},
        RateCase{"JpegStart", "n24.avi", 24, 120, "2", nullptr},
        // One keyframe only, at the beginning: a seek into it finds none and backs off.
        RateCase{"StartWithoutKeyframe", "n25.ts", 25, 100, "1", nullptr},
        RateCase{"StartBetweenKeyframes", "whole.ts", 25, 250, "5.1", nullptr},
        // 63 ms x 20 = 1.26 s: exactly 20 ticks.
        RateCase{"Duration", "n25.nut", 25, 100, "1", "1.26"},
        RateCase{"DurationOfH264", "n60.mp4", 60, 240, "0.5", "0.5"},
        // A duration past the end ends with the video.
        RateCase{"DurationPastTheEnd", "n30.mp4", 30, 120, "3", "10"}),
    CaseName<RateCase>);

// Three recordings joined with cat, the times of each starting over: the
// ticks go on from one into the next as a player plays on, frame 50
// following frame 49 by a frame's time, as if they were one recording of 150
// frames; also from a start in a later one.
TEST(JoinedRecordings, TicksGoOnWhereTheTimesStartOver) {
  for (const char* file : {"joined.ts", "joined.vob"}) {
    for (const char* start : {"0", "1", "1.9", "2.2", "2.5", "3.1", "3.9", "4.3", "5", "5.9"}) {
      SCOPED_TRACE(std::string(file) + " from " + start);
      const Reading run = ReadAll(Options(file, start));
      EXPECT_EQ(run.last, GrabResult::End) << run.problem;
      EXPECT_EQ(run.numbers, ConstantRateTicks(25, 150, Time(start), -1));
    }
  }
}

// Frames at 0, 20, 120, 140, 240, 260 ... ms: pairs 20 ms apart, 100 ms between
// the pairs, so ticks skip some frames and show others twice.
std::vector<int> VariableRateTicks(int64_t startUs) {
  constexpr int kFrames = 40;
  auto frameTimeUs = [](int n) { return int64_t{(n / 2) * 120 + (n % 2) * 20} * 1000; };
  // The last frame lasts the file's default frame duration, 40 ms.
  const int64_t endUs = frameTimeUs(kFrames - 1) + 40000;
  std::vector<int> numbers;
  for (int64_t t = startUs; t < endUs; t += kTickMicroseconds) {
    int shown = 0;
    while (shown + 1 < kFrames && frameTimeUs(shown + 1) <= t) ++shown;
    numbers.push_back(shown);
  }
  return numbers;
}

TEST(VariableRate, TickShowsTheLastFrameStartedByThen) {
  const struct {
    const char* file;
    const char* start;
  } cases[] = {{"vfr.mkv", "0"}, {"vfr264.mkv", "0"}, {"vfr.mkv", "1.3"}, {"vfr264.mkv", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " from " + c.start);
    const Reading run = ReadAll(Options(c.file, c.start));
    ASSERT_EQ(run.last, GrabResult::End) << run.problem;
    EXPECT_EQ(run.numbers, VariableRateTicks(Time(c.start)));
  }
}

using test::ColourAt;
using test::ColourProbe;

struct FitCase {
  const char* name;
  const char* file;
  FitMode fit;
  std::vector<ColourProbe> probes;
};

std::ostream& operator<<(std::ostream& out, const FitCase& c) { return out << c.name; }

class FitTest : public testing::TestWithParam<FitCase> {};

TEST_P(FitTest, PictureLandsWhereTheModeSays) {
  const FitCase& c = GetParam();
  const Reading run = ReadAll(Options(c.file, "0", nullptr, c.fit));
  ASSERT_FALSE(run.grabs.empty()) << run.problem;
  for (const ColourProbe& p : c.probes) {
    EXPECT_EQ(ColourAt(run.grabs[0], p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
  }
}

using test::kBandsCropped;
using test::kBandsPadded;
using test::kBandsStretched;

INSTANTIATE_TEST_SUITE_P(
    Modes, FitTest,
    testing::Values(FitCase{"WidePad", "bands.nut", FitMode::Pad, kBandsPadded},
                    FitCase{"WideCrop", "bands.nut", FitMode::Crop, kBandsCropped},
                    FitCase{"WideStretch", "bands.nut", FitMode::Stretch, kBandsStretched},
                    // Stored 192 x 160 with pixels twice as wide as high: shown 384 x 160.
                    FitCase{"WidePixelsPad", "bands_sar.nut", FitMode::Pad, kBandsPadded},
                    FitCase{"WidePixelsCrop", "bands_sar.nut", FitMode::Crop, kBandsCropped},
                    FitCase{"WidePixelsStretch", "bands_sar.nut", FitMode::Stretch,
                            kBandsStretched}),
    CaseName<FitCase>);

// A 160 x 192 gray picture with a red top left corner, stored with a display
// rotation: the corner lands where a player shows it, and a quarter turn
// makes the tall picture as wide as the grab, without bars.
TEST(Rotation, PictureIsShownUpright) {
  const struct {
    const char* file;
    int cornerX, cornerY;  // the middle of the red corner in the grab
    bool sideBars;         // still tall: black bars left and right
  } cases[] = {
      // Upright 160 x 192 in 192 x 160: 133 columns from column 29.
      {"corner.mp4", 29 + 16, 20, true},
      {"corner90.mp4", 24, 140, false},
      {"corner180.mp4", 29 + 133 - 16, 140, true},
      {"corner270.mp4", 168, 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const Reading run = ReadAll(Options(c.file));
    ASSERT_FALSE(run.grabs.empty()) << run.problem;
    for (const ColourProbe& p : test::CornerProbes(c.cornerX, c.cornerY, c.sideBars))
      EXPECT_EQ(ColourAt(run.grabs[0], p.x, p.y), p.colour) << "at " << p.x << ", " << p.y;
  }
}

// A JPEG frame overwritten with garbage inside an intact file: the decoder
// refuses it, its tick shows the frame before, and everything else is as it was.
TEST(Damage, BrokenFrameIsSkipped) {
  const Reading run = ReadAll(Options("broken_frame.avi"));
  ASSERT_EQ(run.last, GrabResult::End) << run.problem;
  EXPECT_EQ(run.problem, "skipped 1 damaged packet");
  std::vector<int> expected = ConstantRateTicks(25, 100, 0, -1);
  ASSERT_EQ(run.numbers.size(), expected.size());
  constexpr size_t kBrokenTick = 39;  // 39 x 63 ms = 2.457 s: frame 61
  ASSERT_EQ(expected[kBrokenTick], 61);
  EXPECT_LT(run.numbers[kBrokenTick], 61);
  EXPECT_GE(run.numbers[kBrokenTick], run.numbers[kBrokenTick - 1]);
  expected[kBrokenTick] = run.numbers[kBrokenTick];
  EXPECT_EQ(run.numbers, expected);
}

// 40 KB cut out of the middle of a 10 s H.264 transport stream with a keyframe
// every second: the movie keeps the frames before the hole and those from the
// first whole keyframe after it, and lasts as long as the whole file.
TEST(Damage, FileWithAHoleStillConverts) {
  const Reading whole = ReadAll(Options("whole.ts"));
  const Reading damaged = ReadAll(Options("damaged.ts"));
  ASSERT_EQ(damaged.last, GrabResult::End) << damaged.problem;
  EXPECT_NE(damaged.problem.find("damaged"), std::string::npos) << damaged.problem;
  EXPECT_EQ(whole.problem, "");
  const std::vector<int> expected = ConstantRateTicks(25, 250, 0, -1);
  EXPECT_EQ(whole.numbers, expected);
  ASSERT_EQ(damaged.numbers.size(), expected.size());
  // The hole begins after some 5 s (tick 79); from 7 s (tick 111) on all is whole again.
  const auto firstWrong = std::mismatch(expected.begin(), expected.end(), damaged.numbers.begin());
  EXPECT_GE(firstWrong.first - expected.begin(), 60);
  const auto lastWrong =
      std::mismatch(expected.rbegin(), expected.rend(), damaged.numbers.rbegin());
  EXPECT_GE(lastWrong.first - expected.rbegin(), 40);
}

struct ErrorCase {
  const char* name;
  const char* file;
  const char* start;
  const char* says;
};

std::ostream& operator<<(std::ostream& out, const ErrorCase& c) { return out << c.name; }

class ErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(ErrorTest, NamesTheFileAndTheReason) {
  const ErrorCase& c = GetParam();
  const Reading run = ReadAll(Options(c.file, c.start));
  EXPECT_EQ(run.last, GrabResult::Failed);
  EXPECT_TRUE(run.grabs.empty());
  EXPECT_NE(run.problem.find(VideoPath(c.file) + ": "), std::string::npos) << run.problem;
  EXPECT_NE(run.problem.find(c.says), std::string::npos) << run.problem;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ErrorTest,
    testing::Values(
        // The decoder's reasons (video_decoder_test.cpp), with the file's name.
        ErrorCase{"Missing", "missing.mp4", "0", "cannot open: No such file or directory"},
        // Clearly past the stated length: found when opening.
        ErrorCase{"StartFarPastTheEnd", "n25.nut", "10", "the start, 10.000 s, lies past the end"},
        // Past the last frame's end though within the file's rough length: found by
        // decoding up to it.
        ErrorCase{"StartJustPastTheEnd", "n25.nut", "4.5",
                  "the start, 4.500 s, lies past the end of the video (4.000 s)"},
        // Where times may start over, found by decoding, however far past.
        ErrorCase{"StartPastTheEndOfTransportStream", "n25.ts", "10",
                  "the start, 10.000 s, lies past the end of the video (4.000 s)"},
        ErrorCase{"StartPastTheEndOfJoinedRecordings", "joined.ts", "6.5",
                  "the start, 6.500 s, lies past the end of the video (6.000 s)"}),
    CaseName<ErrorCase>);

// The ticks are chosen ahead on a thread of their own; an input given up part
// way (Stop) ends that thread, and what it says is as of the ticks taken.
TEST(Grab, InputGivenUpPartWay) {
  // Tick 34 is 2.14 s in; the damaged frame, at 2.44 s, is shown at tick 39
  // but the thread has read it by then.
  for (int taken : {0, 1, 35}) {
    const Result<std::unique_ptr<VideoFrameInput>> opened =
        OpenVideoInput(Options("broken_frame.avi"));
    ASSERT_TRUE(opened) << opened.Error();
    VideoFrameInput* const input = opened->get();
    std::vector<uint8_t> grab(kGrabBytes);
    for (int k = 0; k < taken; ++k)
      ASSERT_EQ(input->Grab(kGrabParams, grab.data()), GrabResult::Picture);
    EXPECT_EQ(input->Problem(), "");
    EXPECT_LE(input->Stats().FramesScaled, taken);
  }
}

TEST(Grab, RefusesAGrabOfAnotherSize) {
  const Result<std::unique_ptr<VideoFrameInput>> opened = OpenVideoInput(Options("n25.nut"));
  ASSERT_TRUE(opened) << opened.Error();
  VideoFrameInput* const input = opened->get();
  std::vector<uint8_t> grab(kGrabBytes);
  EXPECT_EQ(input->Grab({88, 80, 2, kDitherNone, 18}, grab.data()), GrabResult::Failed);
  EXPECT_NE(input->Problem().find("bytes"), std::string::npos) << input->Problem();
}

}  // namespace
}  // namespace brisklet
