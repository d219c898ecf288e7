// SPDX-License-Identifier: GPL-3.0-or-later
// The second part of the video input: which decoded frame each tick shows.
// Tick k stands at start + k ticks of the video's time and shows the frame a
// player shows then: the last one started by that time, or the first frame
// for ticks before it. The movie ends once the last frame has been shown for
// its duration, or once the ticks reach start + duration.
#pragma once

#include <cstdint>
#include <string>

#include "convert/video_decoder.h"
#include "moviefile/movie_format.h"

namespace brisklet {

// One tick of the movie, in the video's time.
constexpr int64_t kTickMicroseconds = int64_t{TickMilliseconds(kFrameDelayCode)} * 1000;

// Where the ticks fall in the video's time.
struct TickGrid {
  int64_t StartMicroseconds = 0;      // the time of the first tick
  int64_t DurationMicroseconds = -1;  // ticks stop this long after the start; -1: at the end

  int64_t Time(int64_t tick) const { return StartMicroseconds + tick * kTickMicroseconds; }
  bool InMovie(int64_t tick) const;
  // Whether some tick falls in [fromUs, toUs).
  bool AnyTickWithin(int64_t fromUs, int64_t toUs) const;
  // The ticks of a video of this length (microseconds, -1 unknown); -1 if it cannot tell.
  int64_t ExpectedTicks(int64_t lengthUs) const;
};

class TickFrames {
 public:
  TickFrames(FrameStream& frames, const TickGrid& grid) : frames_(frames), grid_(grid) {}

  // Goes back to a keyframe before the start when that saves decoding the
  // frames before it. A failed seek only means decoding from the beginning.
  void SeekToStart();
  // Makes Shown() the frame of the current tick: Picture; End after the last
  // tick; Failed with Error(), or with the stream's error. At the first tick,
  // a video with no picture there is an error, not an end.
  GrabResult Choose();
  // On to the next tick, after a Choose that gave a Picture.
  void Advance() { ++tick_; }

  const TimedFrame& Shown() const { return shown_; }
  // Changes whenever Shown() becomes another frame.
  int64_t ShownCount() const { return shownCount_; }
  int64_t Tick() const { return tick_; }
  const std::string& Error() const { return error_; }

 private:
  // A seek lands on a keyframe found by decoding time, which can lie a little
  // after the wanted presentation time; so seek this much earlier, and further
  // back each time the landing was still too late.
  static constexpr int64_t kSeekMarginMicroseconds = 500000;

  bool Fail(std::string message);
  bool SeekBeforeStart(bool again);
  bool AdvanceOne();
  bool ChooseFrame(int64_t t);
  int64_t LastFrameEnd() const;

  FrameStream& frames_;
  TickGrid grid_;
  // Shown is the latest frame at or before the tick, Next the one after it.
  TimedFrame shown_, next_;
  bool haveShown_ = false, haveNext_ = false, streamEnded_ = false;
  int64_t shownCount_ = 0;
  int64_t interval_ = 0;  // between the last two frames, for a last frame without a duration
  int64_t tick_ = 0;
  bool checkLanding_ = false;  // the first frame after a seek must not lie after the start
  int64_t seekBackoff_ = kSeekMarginMicroseconds;
  std::string error_;
};

}  // namespace brisklet
