// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/video_input.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "convert/time_text.h"
#include "convert/video_scaler.h"

namespace brisklet {

namespace {

// The file says where the video ends only roughly (some formats leave out
// the last frame's duration): a start this far past that is past the end for sure.
constexpr int64_t kLengthSlackMicroseconds = kSecond;
// Ticks chosen ahead of the session. Each may hold a decoded frame of its own.
constexpr size_t kTicksAhead = 8;
// Threads that scale the chosen frames, each its own frame. A 1080p frame
// takes a thread longer to scale down to the grab than the decoding threads
// take to decode one between them: scaling on the session's thread, the
// benchmark's clip kept that thread busy for 0.72 s of its 0.75 s, and the
// decoding waited on it.
constexpr unsigned kMostScalingThreads = 4;

// "0:00.88", "12:05.40", "1:02:03.00": a time in the video, to the hundredth.
std::string VideoTime(int64_t microseconds) {
  const int64_t hundredths = std::max<int64_t>(microseconds, 0) / 10000;
  const long long seconds = hundredths / 100, fraction = hundredths % 100;
  char text[48];
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%02lld", seconds / 3600, seconds / 60 % 60,
                  seconds % 60, fraction);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld.%02lld", seconds / 60, seconds % 60, fraction);
  }
  return text;
}

// One tick as the reading thread hands it to Grab, its frame scaled by a
// scaling thread.
struct ChosenTick {
  GrabResult Result = GrabResult::Failed;
  FramePtr Frame;           // a frame no earlier tick showed; null: the same as before
  AVRational Aspect{1, 1};  // the frame's pixel aspect
  DecodeStats Stats;        // the decoding as it stood then
  std::string Error;        // why, when Failed
  // Frame in the grab, once Scaled; until then a scaling thread may be
  // writing it, outside the lock.
  std::vector<uint8_t> Picture;
  bool Scaling = false, Scaled = false;
  std::string ScaleError;  // why the frame could not be scaled
};

}  // namespace

struct VideoFrameInput::State {
  VideoInputOptions Options;
  std::unique_ptr<VideoDecoder> Decoder;
  std::unique_ptr<TickFrames> Ticks;
  int64_t Length = -1;   // microseconds from the video's start to its end, -1 unknown
  int QuarterTurns = 0;  // that set the pictures upright

  // The reading thread chooses ticks into Ready, at most kTicksAhead ahead,
  // and the scaling threads scale their frames there, in place: a deque
  // keeps its elements where they are while others are added or taken.
  std::thread Reader;
  std::vector<std::thread> Scalers;
  std::mutex Mutex;
  std::condition_variable RoomInReady;   // for the reading thread
  std::condition_variable FrameToScale;  // for the scaling threads
  std::condition_variable FrontReady;    // for Grab
  std::deque<ChosenTick> Ready;
  bool Quit = false;

  // Grab's side.
  std::vector<uint8_t> Picture;        // the grab of the frame shown last
  std::optional<GrabResult> Finished;  // End or Failed, once Grab has given it
  DecodeStats Seen;                    // the decoding as of the tick last grabbed
  int64_t FramesScaled = 0;
  int64_t TicksGiven = 0;
  int64_t EndedEarlyAt = -1;  // microseconds: the frames ran out well before the stated length
  std::string Error;
};

namespace {

using State = VideoFrameInput::State;

// The reading thread: the decoder and the tick choice, ahead of the ticks.
void ReadAhead(State& s) {
  int64_t handedOn = -1;  // the ShownCount of the frame handed on last
  for (;;) {
    ChosenTick chosen;
    chosen.Result = s.Ticks->Choose();
    if (chosen.Result == GrabResult::Picture && s.Ticks->ShownCount() != handedOn) {
      const AVFrame& frame = *s.Ticks->Shown().Frame;
      chosen.Frame.reset(av_frame_alloc());
      if (!chosen.Frame || av_frame_ref(chosen.Frame.get(), &frame) < 0) {
        chosen.Result = GrabResult::Failed;
        chosen.Error = "out of memory";
      } else {
        chosen.Aspect = s.Decoder->SampleAspect(frame);
        handedOn = s.Ticks->ShownCount();
      }
    }
    if (chosen.Result == GrabResult::Failed && chosen.Error.empty()) {
      chosen.Error = s.Decoder->Error().empty() ? s.Ticks->Error() : s.Decoder->Error();
    }
    chosen.Stats = s.Decoder->Stats();
    const GrabResult result = chosen.Result;
    const bool toScale = chosen.Frame != nullptr;
    {
      std::unique_lock lock(s.Mutex);
      s.RoomInReady.wait(lock, [&] { return s.Quit || s.Ready.size() < kTicksAhead; });
      if (s.Quit) return;
      s.Ready.push_back(std::move(chosen));
    }
    if (toScale) s.FrameToScale.notify_one();
    s.FrontReady.notify_one();
    if (result != GrabResult::Picture) return;
    s.Ticks->Advance();
  }
}

// A chosen tick whose frame no scaling thread has taken yet, or null.
ChosenTick* Unscaled(State& s) {
  for (ChosenTick& chosen : s.Ready) {
    if (chosen.Frame && !chosen.Scaling) return &chosen;
  }
  return nullptr;
}

// A scaling thread: the earliest frame no other thread scales, one at a time.
void ScaleAhead(State& s) {
  const VideoInputOptions& o = s.Options;
  VideoScaler scaler(o.Width, o.Height, o.Fit, s.QuarterTurns);
  std::unique_lock lock(s.Mutex);
  for (;;) {
    ChosenTick* chosen = nullptr;
    s.FrameToScale.wait(lock, [&] { return s.Quit || (chosen = Unscaled(s)); });
    if (s.Quit) return;
    chosen->Scaling = true;
    lock.unlock();
    chosen->Picture.resize(static_cast<size_t>(o.Width) * o.Height * 3);
    const Result<> scaled = scaler.Scale(*chosen->Frame, chosen->Aspect, chosen->Picture.data());
    lock.lock();
    chosen->Scaled = true;
    if (!scaled) chosen->ScaleError = scaled.Error();
    s.FrontReady.notify_one();
  }
}

// One for every two cores, up to kMostScalingThreads: most cores decode.
unsigned ScalingThreads() {
  return std::clamp(std::thread::hardware_concurrency() / 2, 1u, kMostScalingThreads);
}

// The next tick, once its frame, if it has one of its own, is scaled.
ChosenTick TakeChosen(State& s) {
  std::unique_lock lock(s.Mutex);
  s.FrontReady.wait(
      lock, [&] { return !s.Ready.empty() && (!s.Ready.front().Frame || s.Ready.front().Scaled); });
  ChosenTick chosen = std::move(s.Ready.front());
  s.Ready.pop_front();
  lock.unlock();
  s.RoomInReady.notify_one();
  return chosen;
}

}  // namespace

VideoFrameInput::VideoFrameInput(std::unique_ptr<State> state) : state_(std::move(state)) {}

VideoFrameInput::~VideoFrameInput() {
  State& s = *state_;
  {
    const std::lock_guard lock(s.Mutex);
    s.Quit = true;
  }
  s.RoomInReady.notify_all();
  s.FrameToScale.notify_all();
  if (s.Reader.joinable()) s.Reader.join();
  for (std::thread& scaler : s.Scalers) scaler.join();
}

bool VideoFrameInput::Probe() { return state_->Error.empty(); }

GrabResult VideoFrameInput::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  State& s = *state_;
  if (!s.Error.empty()) return GrabResult::Failed;
  if (s.Finished) return *s.Finished;
  const size_t frameBytes = CaptureBytes(params);
  if (frameBytes != s.Picture.size()) {
    s.Error = "a grab of " + std::to_string(frameBytes) + " bytes was asked for, not " +
              std::to_string(s.Picture.size());
    return GrabResult::Failed;
  }
  if (!s.Reader.joinable()) {
    s.Reader = std::thread(ReadAhead, std::ref(s));
    for (unsigned i = ScalingThreads(); i > 0; --i) s.Scalers.emplace_back(ScaleAhead, std::ref(s));
  }
  ChosenTick chosen = TakeChosen(s);
  s.Seen = chosen.Stats;
  if (chosen.Result != GrabResult::Picture) {
    // A video cut short (a download broken off) ends before the length its
    // file states: more than the slack a stated length has.
    const TickGrid grid{s.Options.StartMicroseconds, s.Options.DurationMicroseconds};
    const int64_t end = grid.Time(s.TicksGiven);
    if (chosen.Result == GrabResult::End && grid.InMovie(s.TicksGiven) && s.Length >= 0 &&
        end + kLengthSlackMicroseconds <= s.Length) {
      s.EndedEarlyAt = end;
    }
    s.Finished = chosen.Result;
    s.Error = std::move(chosen.Error);
    return chosen.Result;
  }
  // Each frame is scaled once, however many ticks show it.
  if (chosen.Frame) {
    if (!chosen.ScaleError.empty()) {
      s.Error = std::move(chosen.ScaleError);
      return GrabResult::Failed;
    }
    s.Picture.swap(chosen.Picture);
    ++s.FramesScaled;
  }
  std::memcpy(captureBuffer, s.Picture.data(), frameBytes);
  ++s.TicksGiven;
  return GrabResult::Picture;
}

std::string VideoFrameInput::Problem() const {
  const State& s = *state_;
  if (!s.Error.empty())
    return (s.Options.Name.empty() ? s.Options.Path : s.Options.Name) + ": " + s.Error;
  auto count = [](int64_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::string text;
  if (s.Seen.DamagedPackets > 0) text = "skipped " + count(s.Seen.DamagedPackets, "damaged packet");
  if (s.Seen.MarkedDamaged > 0) {
    text += (text.empty() ? "found " : ", found ") + count(s.Seen.MarkedDamaged, "packet") +
            " marked as damaged";
  }
  if (s.EndedEarlyAt >= 0) {
    char length[32];
    std::snprintf(length, sizeof length, "%.1f s", static_cast<double>(s.Length) / 1e6);
    text += (text.empty() ? "" : "; ") + std::string("the video ends at ") +
            VideoTime(s.EndedEarlyAt) + ", before the " + length +
            " its file states: the file may be cut short";
  }
  return text;
}

int64_t VideoFrameInput::ExpectedTicks() const {
  const State& s = *state_;
  return TickGrid{s.Options.StartMicroseconds, s.Options.DurationMicroseconds}.ExpectedTicks(
      s.Length);
}

VideoInputStats VideoFrameInput::Stats() const {
  VideoInputStats stats;
  static_cast<DecodeStats&>(stats) = state_->Seen;
  stats.FramesScaled = state_->FramesScaled;
  return stats;
}

void QuietenLibavMessages() { av_log_set_level(AV_LOG_FATAL); }

Result<std::unique_ptr<VideoFrameInput>> OpenVideoInput(const VideoInputOptions& o) {
  auto fail = [&](const std::string& why) {
    return Failure{(o.Name.empty() ? o.Path : o.Name) + ": " + why};
  };
  if (o.Width <= 0 || o.Height <= 0) return fail("the grab has no size");
  if (o.StartMicroseconds < 0) return fail("the start lies before the video");
  auto s = std::make_unique<State>();
  s->Options = o;
  VideoDecoderOptions decoding;
  decoding.Path = o.Path;
  decoding.GridWidth = o.Width;
  decoding.GridHeight = o.Height;
  decoding.Fit = o.Fit;
  decoding.StopAsked = o.StopAsked;
  Result<std::unique_ptr<VideoDecoder>> decoder = VideoDecoder::Open(decoding);
  if (!decoder) return fail(decoder.Error());
  s->Decoder = std::move(*decoder);
  s->Length = s->Decoder->Length();
  // Where the times may start over, the stated length can fall short of
  // recordings joined end to end: a start past it is found by decoding.
  if (s->Length >= 0 && !s->Decoder->TimesMayRestart() &&
      o.StartMicroseconds >= s->Length + kLengthSlackMicroseconds) {
    return fail(StartPastEndMessage(o.StartMicroseconds, s->Length));
  }
  const TickGrid grid{o.StartMicroseconds, o.DurationMicroseconds};
  s->Decoder->LeaveOutUnshown(
      [grid](int64_t fromUs, int64_t toUs) { return grid.AnyTickWithin(fromUs, toUs); });
  s->Ticks = std::make_unique<TickFrames>(*s->Decoder, grid);
  s->QuarterTurns = s->Decoder->QuarterTurns();
  s->Picture.assign(static_cast<size_t>(o.Width) * o.Height * 3, 0);
  s->Ticks->SeekToStart();
  // Decoding up to the first tick's frame here finds a video without a
  // picture there before anything is made of it.
  const GrabResult first = s->Ticks->Choose();
  if (first == GrabResult::End) return fail("holds no tick in the time asked for");
  if (first == GrabResult::Failed && s->Decoder->MovOnAPipe()) {
    return fail(
        "cannot read any picture: an mp4 or mov file with its index at the end needs a seekable "
        "file, not a pipe; give its name, or move the index to the front (ffmpeg -i IN -c copy "
        "-movflags +faststart OUT)");
  }
  if (first == GrabResult::Failed)
    return fail(s->Decoder->Error().empty() ? s->Ticks->Error() : s->Decoder->Error());
  return std::make_unique<VideoFrameInput>(std::move(s));
}

}  // namespace brisklet
