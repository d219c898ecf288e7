// SPDX-License-Identifier: GPL-3.0-or-later
// The first part of the video input: a file's best video stream read and
// decoded, its frames handed on in the order a player shows them, with their
// times. Frames that no tick will show are left out where the codec allows:
// never sent to the decoder where every frame stands alone, and sent with
// leave to skip them where nothing refers to them.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "convert/libav.h"
#include "convert/video_fit.h"
#include "encoder/encoder_state.h"
#include "moviefile/movie_format.h"
#include "util/result.h"

namespace brisklet {

// A decoded frame and where it stands in the video's time.
struct TimedFrame {
  FramePtr Frame;
  int64_t Pts = 0;       // stream time base, from the start of the stream
  int64_t Duration = 0;  // stream time base
};

// What the decoding did, for the tests and the benchmark.
struct DecodeStats {
  int64_t PacketsRead = 0;        // packets of the video stream from the file
  int64_t PacketsDropped = 0;     // never decoded: frames of an intra-only codec no tick shows
  int64_t PacketsNonRefSkip = 0;  // sent with leave to skip them if nothing refers to them
  int64_t FramesDecoded = 0;
  int64_t DamagedPackets = 0;  // the decoder or the demuxer could not read them: skipped
  int64_t MarkedDamaged = 0;   // marked as damaged by the file, decoded all the same
  int Lowres = 0;              // the decoder's size reduction: pictures 2^Lowres smaller
};

// Where the decoded frames come from, as the per-tick choice sees them; the
// tests hand in frames of their own through it.
class FrameStream {
 public:
  virtual ~FrameStream() = default;
  // The next frame into out: Picture; End after the last; Failed, with Error().
  virtual GrabResult Receive(TimedFrame& out) = 0;
  // Goes back to a keyframe at or before targetUs after the start of the
  // video, to decode forward from there. A negative FFmpeg error if it cannot.
  virtual int SeekBefore(int64_t targetUs) = 0;
  // Whether the stream says where it starts; it cannot seek by time otherwise.
  virtual bool KnowsItsStart() const = 0;
  virtual AVRational TimeBase() const = 0;
  // The error of the last packet that could not be decoded, or 0.
  virtual int LastDecodeError() const = 0;
};

// Whether some tick falls in [fromUs, toUs) of the video's time.
using TickQuery = std::function<bool(int64_t fromUs, int64_t toUs)>;

struct VideoDecoderOptions {
  std::string Path;  // for FFmpeg: a file, "pipe:0" for standard input, "pipe:N"
  // The grab the pictures are fitted into, so that the decoder can make them
  // smaller where it offers to, though never smaller than the grab needs.
  int GridWidth = kMaxGrabWidth;
  int GridHeight = kMaxGrabHeight;
  FitMode Fit = FitMode::Pad;
  // Asked by FFmpeg, on the thread that reads, while it waits for the file
  // (a pipe's writer that has gone quiet): true ends the wait, and the
  // opening or the reading fails. May be empty.
  std::function<bool()> StopAsked;
};

class VideoDecoder final : public FrameStream {
 public:
  // Opens the file, chooses its best video stream and readies the decoder.
  // A failure says why, without the file's name.
  static Result<std::unique_ptr<VideoDecoder>> Open(const VideoDecoderOptions& options);
  ~VideoDecoder() override;

  // Frames for which ticksWithin says no tick shows them may be left out.
  void LeaveOutUnshown(TickQuery ticksWithin) { ticksWithin_ = std::move(ticksWithin); }

  GrabResult Receive(TimedFrame& out) override;
  int SeekBefore(int64_t targetUs) override;
  bool KnowsItsStart() const override { return origin_ != AV_NOPTS_VALUE; }
  AVRational TimeBase() const override { return timeBase_; }
  int LastDecodeError() const override { return lastDecodeError_; }

  // Microseconds from the video's start to its end as the file states it; -1 if it does not.
  int64_t Length() const;
  // Whether the times may start over in mid-file (joined transport streams),
  // so that the video may last longer than Length says.
  bool TimesMayRestart() const { return timesMayRestart_; }
  // Whether the file is an mp4 or mov read from a pipe: such a file can be
  // read only with its index at the start, which it may keep at the end.
  bool MovOnAPipe() const;
  // Counterclockwise quarter turns that set the picture upright.
  int QuarterTurns() const { return quarterTurns_; }
  // A pixel's width over its height in frame, as the stream or the frame says.
  AVRational SampleAspect(const AVFrame& frame) const;
  const DecodeStats& Stats() const { return stats_; }
  // Why Receive failed; empty until it has.
  const std::string& Error() const { return error_; }

 private:
  VideoDecoder() = default;
  static int Interrupted(void* decoder);
  bool Fail(std::string message);
  Result<const AVCodec*> FindVideoStream();
  Result<> OpenCodec(const AVCodec& decoder, const VideoDecoderOptions& options);
  bool Wanted(const AVPacket& packet) const;
  void ContinueAcrossRestart(AVPacket& packet);
  int SeekOnJoinedTimes(int64_t timestamp);
  int64_t NominalFrameDuration() const;
  bool FillAhead();
  bool SendNext();
  bool TakeFrame(TimedFrame& out);
  void NoteDamage(int error);

  FormatPtr format_;
  CodecPtr codec_;
  AVStream* stream_ = nullptr;
  AVRational timeBase_ = {1, 1};
  int64_t origin_ = AV_NOPTS_VALUE;  // stream time at which the video starts
  int quarterTurns_ = 0;
  bool intraOnly_ = false;  // every frame stands alone: an unshown one need not be decoded
  size_t window_ = 1;       // packets read ahead of the one sent next
  TickQuery ticksWithin_;
  std::function<bool()> stopAsked_;

  std::deque<PacketPtr> ahead_;      // read and not yet sent, in file order
  std::deque<int64_t> recentPts_;    // the last packets sent, for frames shown after them
  int64_t earliestPts_ = INT64_MAX;  // of all packets read since the last seek
  // Joined recordings: where the times start over, the later part is moved
  // to follow the earlier one.
  struct Restarts {
    int64_t Shift = 0;                        // added to the times of packets read from now on
    int64_t LastDecodeTime = AV_NOPTS_VALUE;  // of the packet read last, shifted
    int64_t LastDuration = 0;                 // of that packet
  };
  bool timesMayRestart_ = false;  // the format allows times to jump in mid-file
  Restarts restarts_;
  bool demuxEnded_ = false;
  bool flushed_ = false;
  int errorsInARow_ = 0;
  int lastDecodeError_ = 0;
  FramePtr received_;
  int64_t lastPts_ = AV_NOPTS_VALUE;  // stream time of the frame decoded last
  int64_t lastDuration_ = 0;

  DecodeStats stats_;
  std::string error_;
};

}  // namespace brisklet
