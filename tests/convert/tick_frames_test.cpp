// SPDX-License-Identifier: GPL-3.0-or-later
// Which frame each tick shows, on streams of made-up frame times: the rule
// itself, the end of the last frame, the start, the errors at the first tick,
// and a seek that lands too late.
#include "convert/tick_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisklet {
namespace {

// Frames at given times in milliseconds (a stream time base of 1/1000);
// a duration of 0 states none.
struct MadeUpFrame {
  int64_t pts, duration;
};

class MadeUpStream final : public FrameStream {
 public:
  explicit MadeUpStream(std::vector<MadeUpFrame> frames) : frames_(std::move(frames)) {}
  GrabResult Receive(TimedFrame& out) override {
    if (next_ == failAt) return GrabResult::Failed;
    if (next_ >= frames_.size()) return GrabResult::End;
    out.Pts = frames_[next_].pts;
    out.Duration = frames_[next_].duration;
    ++next_;
    return GrabResult::Picture;
  }
  int SeekBefore(int64_t targetUs) override {
    seeks.push_back(targetUs);
    // Lands on the first keyframe at or after the target, as a seek by
    // decoding time can; every keyEvery-th frame is a keyframe.
    next_ = 0;
    while (next_ < frames_.size() &&
           (next_ % keyEvery != 0 || frames_[next_].pts * 1000 < targetUs))
      ++next_;
    return 0;
  }
  bool KnowsItsStart() const override { return true; }
  AVRational TimeBase() const override { return {1, 1000}; }
  int LastDecodeError() const override { return decodeError; }

  size_t failAt = SIZE_MAX;
  size_t keyEvery = 1;
  int decodeError = 0;
  std::vector<int64_t> seeks;

 private:
  std::vector<MadeUpFrame> frames_;
  size_t next_ = 0;
};

std::vector<MadeUpFrame> ConstantRate(int frames, int64_t frameMs, int64_t firstMs = 0) {
  std::vector<MadeUpFrame> out;
  for (int n = 0; n < frames; ++n) out.push_back({firstMs + n * frameMs, frameMs});
  return out;
}

// The times (ms) of the frames the ticks showed, and how the choice ended.
struct Shown {
  std::vector<int64_t> times;
  GrabResult last = GrabResult::Picture;
  std::string error;
};

Shown ShowAll(MadeUpStream& stream, TickGrid grid) {
  TickFrames ticks(stream, grid);
  ticks.SeekToStart();
  Shown shown;
  while ((shown.last = ticks.Choose()) == GrabResult::Picture && shown.times.size() < 1000) {
    shown.times.push_back(ticks.Shown().Pts);
    ticks.Advance();
  }
  shown.error = ticks.Error();
  return shown;
}

struct ChoiceCase {
  const char* name;
  std::vector<MadeUpFrame> frames;
  TickGrid grid;
  std::vector<int64_t> times;  // shown at ticks 0, 1, 2 ...
};

std::ostream& operator<<(std::ostream& out, const ChoiceCase& c) { return out << c.name; }

class TickChoice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(TickChoice, ShowsTheLastFrameStartedByTheTick) {
  const ChoiceCase& c = GetParam();
  MadeUpStream stream(c.frames);
  const Shown shown = ShowAll(stream, c.grid);
  EXPECT_EQ(shown.last, GrabResult::End) << shown.error;
  EXPECT_EQ(shown.times, c.times);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, TickChoice,
    testing::Values(
        // 25 fps, 10 frames, 400 ms: ticks at 0, 63 ... 378.
        ChoiceCase{"ConstantRate", ConstantRate(10, 40), {}, {0, 40, 120, 160, 240, 280, 360}},
        // A frame that starts exactly at a tick's time is the one shown then.
        ChoiceCase{"FrameOnATick", ConstantRate(4, 63), {}, {0, 63, 126, 189}},
        // Ticks before the first frame show the first frame.
        ChoiceCase{"FirstFrameLate", ConstantRate(3, 50, 100), {}, {100, 100, 100, 150}},
        // Without a duration, the last frame lasts as long as the gap before it.
        ChoiceCase{
            "LastFrameWithoutDuration", {{0, 0}, {100, 0}, {200, 0}}, {}, {0, 0, 100, 100, 200}},
        // A single frame with no duration at all lasts one tick.
        ChoiceCase{"OneFrameWithoutDuration", {{0, 0}}, {}, {0}},
        ChoiceCase{"Start", ConstantRate(10, 40), {150000, -1}, {120, 200, 240, 320}},
        // 63 ms x 3: exactly three ticks.
        ChoiceCase{"Duration", ConstantRate(100, 40), {0, 189000}, {0, 40, 120}},
        // Frames pairs 20 ms apart, 100 ms between the pairs: some are skipped, some shown twice.
        ChoiceCase{"VariableRate",
                   {{0, 20}, {20, 100}, {120, 20}, {140, 100}, {240, 20}, {260, 40}},
                   {},
                   {0, 20, 120, 140, 240}}),
    [](const testing::TestParamInfo<ChoiceCase>& param) { return std::string(param.param.name); });

// At the first tick, a stream with nothing to show there is an error that says why.
TEST(TickChoiceErrors, FirstTickNamesTheReason) {
  const struct {
    const char* name;
    std::vector<MadeUpFrame> frames;
    int decodeError;
    int64_t startUs;
    const char* error;
  } cases[] = {
      {"no frames", {}, 0, 0, "holds no picture"},
      {"none decoded", {}, AVERROR_INVALIDDATA, 0, "cannot decode any picture: Invalid data"},
      {"start past the end", ConstantRate(10, 40), 0, 450000,
       "the start, 0.450 s, lies past the end of the video (0.400 s)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MadeUpStream stream(c.frames);
    stream.decodeError = c.decodeError;
    const Shown shown = ShowAll(stream, {c.startUs, -1});
    EXPECT_EQ(shown.last, GrabResult::Failed);
    EXPECT_TRUE(shown.times.empty());
    EXPECT_EQ(shown.error.substr(0, std::string(c.error).size()), c.error) << shown.error;
  }
}

// A stream that fails part way fails the tick that needed the next frame.
TEST(TickChoiceErrors, StreamThatFailsLater) {
  MadeUpStream stream(ConstantRate(10, 40));
  stream.failAt = 4;
  const Shown shown = ShowAll(stream, {});
  EXPECT_EQ(shown.last, GrabResult::Failed);
  EXPECT_EQ(shown.times, (std::vector<int64_t>{0, 40}));
}

// Far into the video, a seek goes to half a second before the start; where
// it lands after the start, the choice seeks again further back.
TEST(TickChoiceSeek, LandingTooLateSeeksFurtherBack) {
  const struct {
    size_t keyEvery;
    std::vector<int64_t> seeks;
  } cases[] = {
      {1, {1500000}},      // a keyframe at every frame: found at once
      {51, {1500000, 0}},  // keyframes at 0 and 2.04 s: 1.5 s lands at 2.04 s, too late
  };
  for (const auto& c : cases) {
    MadeUpStream stream(ConstantRate(100, 40));
    stream.keyEvery = c.keyEvery;
    const Shown shown = ShowAll(stream, {2000000, 189000});
    EXPECT_EQ(shown.last, GrabResult::End) << shown.error;
    EXPECT_EQ(shown.times, (std::vector<int64_t>{2000, 2040, 2120}));
    EXPECT_EQ(stream.seeks, c.seeks);
  }
}

}  // namespace
}  // namespace brisklet
