// SPDX-License-Identifier: GPL-3.0-or-later
// Frames no tick shows are left out of the decoding where nothing refers to
// them: that must never change which frame a tick shows, nor a picture
// decoded after a frame left out. Each video is read twice, leaving frames
// out and decoding every one, and every tick's grab must come out the same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/tick_frames.h"
#include "convert/time_text.h"
#include "convert/video_decoder.h"
#include "convert/video_scaler.h"
#include "test_pictures.h"

namespace brisklet {
namespace {

constexpr int kGridWidth = 192;  // 96 by 80 at 50%
constexpr int kGridHeight = 160;

// Every tick's grab, and what the decoding did.
struct TickGrabs {
  std::vector<std::vector<uint8_t>> grabs;
  DecodeStats stats;
  std::string error;
};

TickGrabs GrabTicks(const std::string& file, const TickGrid& grid, bool leaveOut) {
  TickGrabs run;
  VideoDecoderOptions options;
  options.Path = std::string(BRISKLET_TEST_VIDEOS) + "/" + file;
  options.GridWidth = kGridWidth;
  options.GridHeight = kGridHeight;
  Result<std::unique_ptr<VideoDecoder>> opened = VideoDecoder::Open(options);
  if (!opened) {
    run.error = opened.Error();
    return run;
  }
  std::unique_ptr<VideoDecoder> decoder = std::move(*opened);
  if (leaveOut) {
    decoder->LeaveOutUnshown(
        [grid](int64_t fromUs, int64_t toUs) { return grid.AnyTickWithin(fromUs, toUs); });
  }
  TickFrames ticks(*decoder, grid);
  VideoScaler scaler(kGridWidth, kGridHeight, FitMode::Pad, decoder->QuarterTurns());
  std::vector<uint8_t> grab(size_t{kGridWidth} * kGridHeight * 3);
  ticks.SeekToStart();
  GrabResult result;
  while ((result = ticks.Choose()) == GrabResult::Picture && run.grabs.size() < 1000) {
    const AVFrame& frame = *ticks.Shown().Frame;
    if (const Result<> scaled = scaler.Scale(frame, decoder->SampleAspect(frame), grab.data());
        !scaled) {
      run.error = scaled.Error();
      return run;
    }
    run.grabs.push_back(grab);
    ticks.Advance();
  }
  if (result == GrabResult::Failed) run.error = ticks.Error() + decoder->Error();
  run.stats = decoder->Stats();
  return run;
}

struct SkipCase {
  const char* name;
  const char* file;
  const char* start;
  const char* duration;  // nullptr: to the end
};

std::ostream& operator<<(std::ostream& out, const SkipCase& c) { return out << c.name; }

class FrameSkipping : public testing::TestWithParam<SkipCase> {};

TEST_P(FrameSkipping, LeavesEveryTickAsDecodingEveryFrame) {
  const SkipCase& c = GetParam();
  TickGrid grid;
  grid.StartMicroseconds = ParseTimeSpec(c.start).value();
  grid.DurationMicroseconds = c.duration ? ParseTimeSpec(c.duration).value() : -1;
  const TickGrabs every = GrabTicks(c.file, grid, false);
  const TickGrabs leftOut = GrabTicks(c.file, grid, true);
  ASSERT_EQ(every.error, "");
  ASSERT_EQ(leftOut.error, "");
  ASSERT_GT(every.grabs.size(), 10u);
  ASSERT_EQ(leftOut.grabs.size(), every.grabs.size());
  for (size_t k = 0; k < every.grabs.size(); ++k) {
    ASSERT_TRUE(leftOut.grabs[k] == every.grabs[k])
        << "tick " << k << " shows frame "
        << test::ReadNumber(leftOut.grabs[k].data(), kGridWidth, kGridHeight) << ", not "
        << test::ReadNumber(every.grabs[k].data(), kGridWidth, kGridHeight);
  }
  // Else the case would test nothing.
  EXPECT_LT(leftOut.stats.FramesDecoded, every.stats.FramesDecoded);
}

// The H.264 and HEVC videos have B-frames, some of which nothing refers to;
// the MPEG-2 one B-frames that nothing ever refers to.
INSTANTIATE_TEST_SUITE_P(
    Videos, FrameSkipping,
    testing::Values(SkipCase{"H264At25", "n25.ts", "0", nullptr},
                    SkipCase{"H264At30", "n30.mp4", "0", nullptr},
                    SkipCase{"H264At60", "n60.mp4", "0", nullptr},
                    SkipCase{"H264At50", "n50.mp4", "0", nullptr},
                    SkipCase{"H264AtFilmRate", "n23976.mp4", "0", nullptr},
                    SkipCase{"HevcAt60", "n60hevc.mp4", "0", nullptr},
                    SkipCase{"H264At30From", "n30.mp4", "1.01", nullptr},
                    SkipCase{"H264At60From", "n60.mp4", "2.345", "1"},
                    SkipCase{"H264At50From", "n50.mp4", "0.77", nullptr},
                    SkipCase{"H264AtFilmRateFrom", "n23976.mp4", "2.5", nullptr},
                    SkipCase{"H264BetweenKeyframes", "whole.ts", "5.1", "3"},
                    SkipCase{"HevcAt60From", "n60hevc.mp4", "1.5", nullptr},
                    // Recordings joined end to end, their times starting over.
                    SkipCase{"Mpeg2Joined", "joined.vob", "0", nullptr},
                    SkipCase{"Mpeg2JoinedFrom", "joined.vob", "2.5", nullptr},
                    SkipCase{"H264Joined", "joined.ts", "1.9", nullptr},
                    // Frames 20 ms apart, then 100 ms.
                    SkipCase{"H264VariableRate", "vfr264.mkv", "0", nullptr}),
    [](const testing::TestParamInfo<SkipCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace brisklet
