// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/tick_frames.h"

#include <algorithm>
#include <utility>

#include "convert/time_text.h"

namespace brisklet {

namespace {

int64_t CeilDiv(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

}  // namespace

bool TickGrid::InMovie(int64_t tick) const {
  return DurationMicroseconds < 0 || tick * kTickMicroseconds < DurationMicroseconds;
}

bool TickGrid::AnyTickWithin(int64_t fromUs, int64_t toUs) const {
  const int64_t tick = CeilDiv(fromUs - StartMicroseconds, kTickMicroseconds);
  return InMovie(tick) && Time(tick) < toUs;
}

int64_t TickGrid::ExpectedTicks(int64_t lengthUs) const {
  int64_t span = -1;
  // At least one: the stated length can fall short of the last frame's end.
  if (lengthUs >= 0) span = std::max<int64_t>(lengthUs - StartMicroseconds, 1);
  if (DurationMicroseconds >= 0 && (span < 0 || DurationMicroseconds < span))
    span = DurationMicroseconds;
  return span < 0 ? -1 : CeilDiv(span, kTickMicroseconds);
}

bool TickFrames::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

void TickFrames::SeekToStart() {
  // Near the beginning, decoding from there costs less than a seek.
  if (grid_.StartMicroseconds > seekBackoff_ && frames_.KnowsItsStart()) SeekBeforeStart(false);
}

// Seeks to a keyframe before the start time, to decode forward from there.
// The first time, a failed seek only means decoding from the beginning, which
// is right too, only slower; after frames have been read it is an error.
bool TickFrames::SeekBeforeStart(bool again) {
  // Seeking by time finds packets by their decoding time, which at the very
  // beginning lies before the first presentation time: to start over, aim a
  // second before the video.
  const int64_t target = std::max(grid_.StartMicroseconds - seekBackoff_, -kSecond);
  const int result = frames_.SeekBefore(target);
  if (result < 0) {
    return again ? Fail("cannot seek back in the file: " + AvErrorText(result)) : true;
  }
  streamEnded_ = haveNext_ = haveShown_ = false;
  checkLanding_ = target > 0;
  seekBackoff_ *= 4;
  return true;
}

bool TickFrames::AdvanceOne() {
  const GrabResult read = frames_.Receive(next_);
  if (read == GrabResult::Failed) return false;
  haveNext_ = read == GrabResult::Picture;
  streamEnded_ = read == GrabResult::End;
  return true;
}

// Makes Shown the frame a player shows at tick time t (microseconds from the
// origin): the last frame at or before it, or the first frame if t lies before
// every frame.
bool TickFrames::ChooseFrame(int64_t t) {
  const AVRational timeBase = frames_.TimeBase();
  for (;;) {
    if (!haveNext_ && !streamEnded_ && !AdvanceOne()) return false;
    if (checkLanding_ && (haveNext_ || streamEnded_)) {
      // A seek that found no frame at or before the start (no keyframe where
      // it landed, or one too late) is tried again further back.
      checkLanding_ = false;
      if (!haveNext_ ||
          av_compare_ts(next_.Pts, timeBase, grid_.StartMicroseconds, kMicroseconds) > 0) {
        if (!SeekBeforeStart(true)) return false;
        continue;
      }
    }
    if (!haveNext_) return true;
    if (haveShown_ && av_compare_ts(next_.Pts, timeBase, t, kMicroseconds) > 0) return true;
    if (haveShown_) interval_ = next_.Pts - shown_.Pts;
    std::swap(shown_, next_);
    haveShown_ = true;
    haveNext_ = false;
    ++shownCount_;
  }
}

// The end of the last frame: its duration, else the gap before it, else a tick.
int64_t TickFrames::LastFrameEnd() const {
  int64_t duration = shown_.Duration > 0 ? shown_.Duration : interval_;
  if (duration <= 0) duration = av_rescale_q(kTickMicroseconds, kMicroseconds, frames_.TimeBase());
  return shown_.Pts + duration;
}

GrabResult TickFrames::Choose() {
  if (!grid_.InMovie(tick_)) return GrabResult::End;
  const AVRational timeBase = frames_.TimeBase();
  const int64_t t = grid_.Time(tick_);
  if (!ChooseFrame(t)) return GrabResult::Failed;
  const bool ended =
      !haveShown_ || (!haveNext_ && streamEnded_ &&
                      av_compare_ts(LastFrameEnd(), timeBase, t, kMicroseconds) <= 0);
  if (!ended) return GrabResult::Picture;
  if (tick_ > 0) return GrabResult::End;
  const int decodeError = frames_.LastDecodeError();
  if (!haveShown_ && decodeError < 0) {
    Fail("cannot decode any picture: " + AvErrorText(decodeError));
  } else if (!haveShown_) {
    Fail("holds no picture");
  } else {
    Fail(StartPastEndMessage(
        grid_.StartMicroseconds,
        av_rescale_q_rnd(LastFrameEnd(), timeBase, kMicroseconds, AV_ROUND_DOWN)));
  }
  return GrabResult::Failed;
}

}  // namespace brisklet
