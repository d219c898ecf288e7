// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and decoding the test videos: frames in the order a player shows
// them, the frames left out that no tick shows, and what a file that is no
// video says.
#include "convert/video_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/tick_frames.h"

namespace brisklet {
namespace {

std::string VideoPath(const std::string& name) {
  return std::string(BRISKLET_TEST_VIDEOS) + "/" + name;
}

Result<std::unique_ptr<VideoDecoder>> OpenVideo(const std::string& name) {
  VideoDecoderOptions options;
  options.Path = VideoPath(name);
  return VideoDecoder::Open(options);
}

// The decoder of a video that opens, or null with the test failed.
std::unique_ptr<VideoDecoder> Open(const std::string& name) {
  Result<std::unique_ptr<VideoDecoder>> decoder = OpenVideo(name);
  if (!decoder) {
    ADD_FAILURE() << name << ": " << decoder.Error();
    return nullptr;
  }
  return std::move(*decoder);
}

TEST(VideoDecoder, OpeningSaysWhatIsWrong) {
  const struct {
    const char* file;
    const char* error;
  } cases[] = {
      {"missing.mp4", "cannot open: No such file or directory"},
      {"text.txt", "cannot open: Invalid data"},
      {"sound.wav", "has no video stream"},
      // A song's cover art is one attached picture, not a video.
      {"cover.mp3", "has no video stream"},
      {"cover.m4a", "has no video stream"},
      {"unknown_codec.avi", "cannot decode its video: this FFmpeg has no decoder for"},
  };
  for (const auto& c : cases) {
    const Result<std::unique_ptr<VideoDecoder>> decoder = OpenVideo(c.file);
    EXPECT_FALSE(decoder) << c.file;
    const std::string& error = decoder.Error();
    EXPECT_EQ(error.substr(0, std::string(c.error).size()), c.error) << c.file << ": " << error;
  }
}

// H.264 with B-frames is decoded in another order than it is shown; the
// frames come out in the order shown, each with its duration.
TEST(VideoDecoder, FramesInTheOrderShown) {
  // Recordings joined, the times of each starting over, go on in one line.
  for (const char* file : {"n30.mp4", "n25.ts", "n25.nut", "n24.avi", "joined.ts"}) {
    SCOPED_TRACE(file);
    const auto decoder = Open(file);
    ASSERT_TRUE(decoder);
    TimedFrame frame;
    std::vector<int64_t> times;
    while (decoder->Receive(frame) == GrabResult::Picture) {
      times.push_back(frame.Pts);
      EXPECT_GT(frame.Duration, 0);
    }
    EXPECT_TRUE(decoder->Error().empty()) << decoder->Error();
    ASSERT_GE(times.size(), 100u);
    EXPECT_EQ(times.front(), 0) << "times count from the stream's start";
    for (size_t k = 1; k < times.size(); ++k) EXPECT_LT(times[k - 1], times[k]) << k;
    EXPECT_EQ(decoder->Stats().FramesDecoded, static_cast<int64_t>(times.size()));
  }
}

// How many frames the ticks show of a whole video, and what the decoding did.
struct TicksRun {
  int64_t shown = 0;  // distinct frames the ticks showed
  DecodeStats stats;
};

TicksRun ShowTicks(const std::string& file) {
  const auto decoder = Open(file);
  EXPECT_TRUE(decoder);
  if (!decoder) return {};
  const TickGrid grid;
  decoder->LeaveOutUnshown(
      [grid](int64_t from, int64_t to) { return grid.AnyTickWithin(from, to); });
  TickFrames ticks(*decoder, grid);
  TicksRun run;
  int64_t seen = -1;
  while (ticks.Choose() == GrabResult::Picture) {
    if (ticks.ShownCount() != seen) ++run.shown;
    seen = ticks.ShownCount();
    ticks.Advance();
  }
  run.stats = decoder->Stats();
  return run;
}

// Frames no tick shows need not be decoded, or even read into the decoder,
// and the picture need not be decoded larger than the grab.
TEST(VideoDecoder, FramesNoTickShowsAreLeftOut) {
  // Every JPEG frame stands alone: those between ticks never reach the decoder.
  const TicksRun jpeg = ShowTicks("n24.avi");
  EXPECT_EQ(jpeg.stats.PacketsDropped, 120 - jpeg.shown);
  EXPECT_EQ(jpeg.stats.FramesDecoded, jpeg.shown);

  // H.264 at 60 fps: of four frames one is shown; those nothing refers to are skipped.
  const TicksRun h264 = ShowTicks("n60.mp4");
  EXPECT_GT(h264.stats.PacketsNonRefSkip, 0);
  EXPECT_LT(h264.stats.FramesDecoded, 240);
  EXPECT_EQ(h264.stats.PacketsDropped, 0);

  EXPECT_EQ(ShowTicks("big.avi").stats.Lowres, 2);
  EXPECT_EQ(ShowTicks("n24.avi").stats.Lowres, 0);
}

// Without the question which frames the ticks show, every frame is decoded.
TEST(VideoDecoder, EveryFrameWithoutTicks) {
  const auto decoder = Open("n24.avi");
  ASSERT_TRUE(decoder);
  TimedFrame frame;
  while (decoder->Receive(frame) == GrabResult::Picture) {
  }
  EXPECT_EQ(decoder->Stats().FramesDecoded, 120);
  EXPECT_EQ(decoder->Stats().PacketsDropped, 0);
}

// A JPEG frame overwritten with garbage is counted and stepped over.
TEST(VideoDecoder, DamagedFrameIsCounted) {
  const auto decoder = Open("broken_frame.avi");
  ASSERT_TRUE(decoder);
  TimedFrame frame;
  int frames = 0;
  while (decoder->Receive(frame) == GrabResult::Picture) ++frames;
  EXPECT_EQ(frames, 99);
  EXPECT_EQ(decoder->Stats().DamagedPackets, 1);
  EXPECT_LT(decoder->LastDecodeError(), 0);
}

}  // namespace
}  // namespace brisklet
