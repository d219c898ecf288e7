#include "convert/video_input.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace brisklet {
namespace {

// av_err2str is a C compound literal that C++ cannot take; this is its text.
std::string AvErrorText(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_make_error_string(text, sizeof text, error);
  return text;
}

struct FormatCloser {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFreer {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct FrameFreer {
  void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFreer {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFreer {
  void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
struct BufferFreer {
  void operator()(uint8_t* buffer) const { av_free(buffer); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFreer>;
using BufferPtr = std::unique_ptr<uint8_t, BufferFreer>;

constexpr AVRational kMicroseconds = {1, 1000000};
constexpr int64_t kSecond = 1000000;

// A decoder reorders frames by at most this many packets (H.264 allows 16):
// reading this far ahead tells which frame follows a packet's on screen.
constexpr size_t kReorderWindow = 16;
// Decode errors in a row after which the rest of the file counts as lost.
constexpr int kMaxErrorsInARow = 1000;
// The file says where the video ends only roughly (some formats leave out
// the last frame's duration): a start this far past that is past the end for sure.
constexpr int64_t kLengthSlackMicroseconds = kSecond;
// A seek lands on a keyframe found by decoding time, which can lie a little
// after the wanted presentation time; so seek this much earlier, and further
// back each time the landing was still too late.
constexpr int64_t kSeekMarginMicroseconds = 500000;

// A decoded frame and where it stands in the video's time.
struct TimedFrame {
  FramePtr Frame;
  int64_t Pts = 0;       // stream time base, from the start of the stream
  int64_t Duration = 0;  // stream time base
};

int64_t CeilDiv(int64_t a, int64_t b) { return a <= 0 ? 0 : (a + b - 1) / b; }

std::string Seconds(int64_t microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(microseconds) / 1e6);
  return text;
}

}  // namespace

struct VideoFrameInput::State {
  VideoInputOptions Options;
  FormatPtr Format;
  CodecPtr Codec;
  AVStream* Stream = nullptr;
  AVRational TimeBase = {1, 1};
  int64_t Origin = AV_NOPTS_VALUE;  // stream time at which the video starts
  int64_t Length = -1;              // microseconds from the origin to the end, -1 unknown
  int QuarterTurns = 0;             // counterclockwise turns that set the picture upright
  bool IntraOnly = false;           // every frame stands alone: an unshown one need not be decoded
  size_t Window = 1;                // packets read ahead of the one sent next

  // Reading and decoding.
  std::deque<PacketPtr> Ahead;      // read and not yet sent, in file order
  std::deque<int64_t> RecentPts;    // the last packets sent, for frames shown after them
  int64_t EarliestPts = INT64_MAX;  // of all packets read since the last seek
  bool DemuxEnded = false;
  bool DecoderFlushed = false;
  int ErrorsInARow = 0;
  int LastDecodeError = 0;
  FramePtr Received;
  int64_t LastPts = AV_NOPTS_VALUE;  // stream time of the frame decoded last
  int64_t LastDuration = 0;

  // Frame choice: Shown is the latest frame at or before the tick, Next the
  // one after it.
  TimedFrame Shown, Next;
  bool HaveShown = false, HaveNext = false, DecoderEnded = false;
  bool ShownScaled = false;
  int64_t Interval = 0;  // between the last two frames, for a last frame without a duration
  int64_t Tick = 0;
  bool CheckLanding = false;  // the first frame after a seek must not lie after the start
  int64_t SeekBackoff = kSeekMarginMicroseconds;

  // Scaling, rebuilt whenever the frames change shape or format.
  ScalerPtr Scaler;
  int KeyWidth = 0, KeyHeight = 0, KeyFormat = -1, KeyColorspace = -1, KeyRange = -1;
  AVRational KeyAspect = {0, 1};
  FitPlan Plan;
  BufferPtr Scaled;
  int ScaledStride = 0;
  FramePtr View;
  std::vector<uint8_t> Picture;  // the grab for the shown frame

  std::string Error;
  VideoInputStats Stats;
};

namespace {

using State = VideoFrameInput::State;

bool Fail(State& s, std::string message) {
  if (s.Error.empty()) {
    s.Error =
        (s.Options.Name.empty() ? s.Options.Path : s.Options.Name) + ": " + std::move(message);
  }
  return false;
}

void NoteDamage(State& s, int error) {
  ++s.Stats.DamagedPackets;
  s.LastDecodeError = error;
}

int64_t ToMicroseconds(const State& s, int64_t streamTime, AVRounding rounding) {
  return av_rescale_q_rnd(streamTime, s.TimeBase, kMicroseconds, rounding);
}

int64_t TickTime(const State& s, int64_t tick) {
  return s.Options.StartMicroseconds + tick * kTickMicroseconds;
}

bool TickInMovie(const State& s, int64_t tick) {
  return s.Options.DurationMicroseconds < 0 ||
         tick * kTickMicroseconds < s.Options.DurationMicroseconds;
}

// Whether some tick falls in [from, to) (stream times from the origin). The
// bounds are widened by a microsecond so that rounding errs towards decoding.
bool TickWithin(const State& s, int64_t from, int64_t to) {
  const int64_t fromUs = ToMicroseconds(s, from, AV_ROUND_DOWN) - 1;
  const int64_t toUs = ToMicroseconds(s, to, AV_ROUND_UP) + 1;
  const int64_t tick = CeilDiv(fromUs - s.Options.StartMicroseconds, kTickMicroseconds);
  return TickInMovie(s, tick) && TickTime(s, tick) < toUs;
}

// The presentation time of the frame shown after the one of packet pts: the
// smallest later pts of the packets around it. AV_NOPTS_VALUE if none is known.
int64_t FollowingPts(const State& s, int64_t pts) {
  int64_t following = AV_NOPTS_VALUE;
  auto consider = [&](int64_t candidate) {
    if (candidate != AV_NOPTS_VALUE && candidate > pts &&
        (following == AV_NOPTS_VALUE || candidate < following)) {
      following = candidate;
    }
  };
  for (const PacketPtr& p : s.Ahead) consider(p->pts);
  for (int64_t p : s.RecentPts) consider(p);
  return following;
}

// Whether any tick can show the frame of this packet. When in doubt, yes: the
// first frame (ticks before it show it), the last one, frames without times.
bool FrameWanted(const State& s, const AVPacket& packet) {
  if (packet.pts == AV_NOPTS_VALUE || s.Origin == AV_NOPTS_VALUE) return true;
  if (packet.pts <= s.EarliestPts) return true;
  const int64_t following = FollowingPts(s, packet.pts);
  if (following == AV_NOPTS_VALUE) return true;
  return TickWithin(s, packet.pts - s.Origin, following - s.Origin);
}

// Reads packets of the video stream until enough lie ahead of the next one.
bool FillAhead(State& s) {
  while (!s.DemuxEnded && s.Ahead.size() <= s.Window) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) return Fail(s, "out of memory");
    const int result = av_read_frame(s.Format.get(), packet.get());
    if (result == AVERROR_EOF) {
      s.DemuxEnded = true;
      break;
    }
    if (result < 0) {
      if (s.Format->pb && s.Format->pb->error) {
        return Fail(s, "cannot read the file: " + AvErrorText(result));
      }
      // Damage the demuxer could not step over at once; it resyncs further on.
      NoteDamage(s, result);
      if (++s.ErrorsInARow > kMaxErrorsInARow) s.DemuxEnded = true;
      continue;
    }
    if (packet->stream_index != s.Stream->index) continue;
    ++s.Stats.PacketsRead;
    if (packet->pts != AV_NOPTS_VALUE) s.EarliestPts = std::min(s.EarliestPts, packet->pts);
    s.Ahead.push_back(std::move(packet));
  }
  return true;
}

// Sends the next packet to the decoder, or the end of the stream once all are
// sent. A frame no tick shows is not decoded at all where every frame stands
// alone, and otherwise may be skipped by the decoder if no other frame refers
// to it.
bool SendNext(State& s) {
  if (!FillAhead(s)) return false;
  if (s.Ahead.empty()) {
    const int result = avcodec_send_packet(s.Codec.get(), nullptr);
    if (result < 0 && result != AVERROR_EOF) {
      return Fail(s, "cannot finish decoding: " + AvErrorText(result));
    }
    s.DecoderFlushed = true;
    return true;
  }
  PacketPtr packet = std::move(s.Ahead.front());
  s.Ahead.pop_front();
  const bool wanted = FrameWanted(s, *packet);
  s.RecentPts.push_back(packet->pts);
  if (s.RecentPts.size() > 2 * kReorderWindow) s.RecentPts.pop_front();
  // A packet the file marks as damaged is decoded as far as it goes, as a
  // player does: the mark may only mean a gap in the file's own counters, as
  // where two recordings were joined, and it can land on the packet before the
  // damaged one.
  if (packet->flags & AV_PKT_FLAG_CORRUPT) ++s.Stats.MarkedDamaged;
  if (!wanted && s.IntraOnly) {
    ++s.Stats.PacketsDropped;
    return true;
  }
  if (!wanted) ++s.Stats.PacketsNonRefSkip;
  s.Codec->skip_frame = wanted ? AVDISCARD_DEFAULT : AVDISCARD_NONREF;
  const int result = avcodec_send_packet(s.Codec.get(), packet.get());
  if (result == AVERROR(ENOMEM)) return Fail(s, "out of memory while decoding");
  if (result < 0) NoteDamage(s, result);
  return true;
}

int64_t NominalFrameDuration(const State& s) {
  const AVRational rate =
      s.Stream->avg_frame_rate.num > 0 ? s.Stream->avg_frame_rate : s.Stream->r_frame_rate;
  if (rate.num <= 0 || rate.den <= 0) return 0;
  return av_rescale_q(1, av_inv_q(rate), s.TimeBase);
}

// Takes the received frame into out, with its time from the stream's start.
bool TakeFrame(State& s, TimedFrame& out) {
  AVFrame* frame = s.Received.get();
  int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) {
    // No time at all: the frame follows the one before it.
    pts = s.LastPts == AV_NOPTS_VALUE ? (s.Origin == AV_NOPTS_VALUE ? 0 : s.Origin)
                                      : s.LastPts + std::max<int64_t>(s.LastDuration, 1);
  }
  if (s.Origin == AV_NOPTS_VALUE) s.Origin = pts;
  if (!out.Frame) out.Frame.reset(av_frame_alloc());
  if (!out.Frame) return Fail(s, "out of memory");
  av_frame_unref(out.Frame.get());
  av_frame_move_ref(out.Frame.get(), frame);
  out.Pts = pts - s.Origin;
  out.Duration = out.Frame->pkt_duration > 0 ? out.Frame->pkt_duration : NominalFrameDuration(s);
  s.LastPts = pts;
  s.LastDuration = out.Duration;
  ++s.Stats.FramesDecoded;
  return true;
}

// The next frame from the decoder into out. GrabResult::End after the last.
GrabResult Receive(State& s, TimedFrame& out) {
  for (;;) {
    const int result = avcodec_receive_frame(s.Codec.get(), s.Received.get());
    if (result == 0) {
      s.ErrorsInARow = 0;
      return TakeFrame(s, out) ? GrabResult::Picture : GrabResult::Failed;
    }
    if (result == AVERROR_EOF) return GrabResult::End;
    if (result == AVERROR(EAGAIN)) {
      if (s.DecoderFlushed) return GrabResult::End;
      if (!SendNext(s)) return GrabResult::Failed;
      continue;
    }
    if (result == AVERROR(ENOMEM)) {
      Fail(s, "out of memory while decoding");
      return GrabResult::Failed;
    }
    // A frame that failed to decode, reported late by a decoding thread.
    NoteDamage(s, result);
    if (++s.ErrorsInARow > kMaxErrorsInARow) return GrabResult::End;
  }
}

// Seeks to a keyframe before the start time, to decode forward from there.
// The first time, a failed seek only means decoding from the beginning, which
// is right too, only slower; after frames have been read it is an error.
bool SeekBeforeStart(State& s, bool again) {
  // Seeking by time finds packets by their decoding time, which at the very
  // beginning lies before the first presentation time: to start over, aim a
  // second before the video.
  const int64_t target = std::max(s.Options.StartMicroseconds - s.SeekBackoff, -kSecond);
  const int64_t timestamp = s.Origin + av_rescale_q(target, kMicroseconds, s.TimeBase);
  const int result =
      av_seek_frame(s.Format.get(), s.Stream->index, timestamp, AVSEEK_FLAG_BACKWARD);
  if (result < 0) {
    return again ? Fail(s, "cannot seek back in the file: " + AvErrorText(result)) : true;
  }
  avcodec_flush_buffers(s.Codec.get());
  s.Ahead.clear();
  s.RecentPts.clear();
  s.EarliestPts = INT64_MAX;
  s.DemuxEnded = s.DecoderFlushed = s.DecoderEnded = s.HaveNext = s.HaveShown = false;
  s.CheckLanding = target > 0;
  s.SeekBackoff *= 4;
  return true;
}

bool AdvanceOne(State& s) {
  const GrabResult read = Receive(s, s.Next);
  if (read == GrabResult::Failed) return false;
  s.HaveNext = read == GrabResult::Picture;
  s.DecoderEnded = read == GrabResult::End;
  return true;
}

// Makes Shown the frame a player shows at tick time t (microseconds from the
// origin): the last frame at or before it, or the first frame if t lies before
// every frame.
bool ChooseFrame(State& s, int64_t t) {
  for (;;) {
    if (!s.HaveNext && !s.DecoderEnded && !AdvanceOne(s)) return false;
    if (s.CheckLanding && (s.HaveNext || s.DecoderEnded)) {
      // A seek that found no frame at or before the start (no keyframe where
      // it landed, or one too late) is tried again further back.
      s.CheckLanding = false;
      if (!s.HaveNext ||
          av_compare_ts(s.Next.Pts, s.TimeBase, s.Options.StartMicroseconds, kMicroseconds) > 0) {
        if (!SeekBeforeStart(s, true)) return false;
        continue;
      }
    }
    if (!s.HaveNext) return true;
    if (s.HaveShown && av_compare_ts(s.Next.Pts, s.TimeBase, t, kMicroseconds) > 0) return true;
    if (s.HaveShown) s.Interval = s.Next.Pts - s.Shown.Pts;
    std::swap(s.Shown, s.Next);
    s.HaveShown = true;
    s.HaveNext = false;
    s.ShownScaled = false;
  }
}

// The end of the last frame: its duration, else the gap before it, else a tick.
int64_t LastFrameEnd(const State& s) {
  int64_t duration = s.Shown.Duration > 0 ? s.Shown.Duration : s.Interval;
  if (duration <= 0) duration = av_rescale_q(kTickMicroseconds, kMicroseconds, s.TimeBase);
  return s.Shown.Pts + duration;
}

// Chooses the frame of the current tick. GrabResult::End once the last frame
// has had its time; at the first tick that is an error, as is a video of no
// picture at all.
GrabResult ChooseTickFrame(State& s) {
  const int64_t t = TickTime(s, s.Tick);
  if (!ChooseFrame(s, t)) return GrabResult::Failed;
  const bool ended =
      !s.HaveShown || (!s.HaveNext && s.DecoderEnded &&
                       av_compare_ts(LastFrameEnd(s), s.TimeBase, t, kMicroseconds) <= 0);
  if (!ended) return GrabResult::Picture;
  if (s.Tick > 0) return GrabResult::End;
  if (!s.HaveShown && s.LastDecodeError < 0) {
    Fail(s, "cannot decode any picture: " + AvErrorText(s.LastDecodeError));
  } else if (!s.HaveShown) {
    Fail(s, "holds no picture");
  } else {
    Fail(s, "the start, " + Seconds(s.Options.StartMicroseconds) +
                ", lies past the end of the video (" +
                Seconds(ToMicroseconds(s, LastFrameEnd(s), AV_ROUND_DOWN)) + ")");
  }
  return GrabResult::Failed;
}

bool PrepareScaler(State& s, const AVFrame& frame) {
  const AVRational aspect =
      av_guess_sample_aspect_ratio(s.Format.get(), s.Stream, const_cast<AVFrame*>(&frame));
  if (s.Scaler && frame.width == s.KeyWidth && frame.height == s.KeyHeight &&
      frame.format == s.KeyFormat && frame.colorspace == s.KeyColorspace &&
      frame.color_range == s.KeyRange && av_cmp_q(aspect, s.KeyAspect) == 0) {
    return true;
  }
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (!descriptor || !sws_isSupportedInput(format)) {
    const char* name = av_get_pix_fmt_name(format);
    return Fail(s, std::string("cannot convert pictures of pixel format ") + (name ? name : "?"));
  }
  PictureShape shape;
  shape.Width = frame.width;
  shape.Height = frame.height;
  shape.AspectNum = aspect.num > 0 ? aspect.num : 1;
  shape.AspectDen = aspect.num > 0 ? aspect.den : 1;
  shape.QuarterTurns = s.QuarterTurns;
  s.Plan = PlanFit(shape, s.Options.Width, s.Options.Height, s.Options.Fit);
  // A subsampled chroma plane can only be cut at whole chroma samples.
  const int alignX = (1 << descriptor->log2_chroma_w) - 1;
  const int alignY = (1 << descriptor->log2_chroma_h) - 1;
  s.Plan.Source.Left &= ~alignX;
  s.Plan.Source.Top &= ~alignY;

  s.Scaler.reset(sws_getContext(s.Plan.Source.Width, s.Plan.Source.Height, format,
                                s.Plan.ScaledWidth, s.Plan.ScaledHeight, AV_PIX_FMT_BGR24, SWS_AREA,
                                nullptr, nullptr, nullptr));
  if (!s.Scaler) return Fail(s, "cannot set up the scaler");
  if (!(descriptor->flags & AV_PIX_FMT_FLAG_RGB) && descriptor->nb_components >= 3) {
    // Convert with the matrix and range the video declares, not always BT.601.
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(s.Scaler.get(), &inverse, &sourceRange, &table, &targetRange,
                                 &brightness, &contrast, &saturation) >= 0) {
      if (frame.color_range == AVCOL_RANGE_JPEG) sourceRange = 1;
      if (sws_setColorspaceDetails(s.Scaler.get(), sws_getCoefficients(frame.colorspace),
                                   sourceRange, table, targetRange, brightness, contrast,
                                   saturation) < 0) {
        return Fail(s, "cannot set the scaler's colour conversion");
      }
    }
  }
  // Rows aligned for the scaler's vector code, with room for it to overrun.
  s.ScaledStride = (s.Plan.ScaledWidth * 3 + 63) & ~63;
  s.Scaled.reset(static_cast<uint8_t*>(
      av_malloc(static_cast<size_t>(s.ScaledStride) * (s.Plan.ScaledHeight + 1) + 64)));
  if (!s.Scaled) return Fail(s, "out of memory");
  s.KeyWidth = frame.width;
  s.KeyHeight = frame.height;
  s.KeyFormat = frame.format;
  s.KeyColorspace = frame.colorspace;
  s.KeyRange = frame.color_range;
  s.KeyAspect = aspect;
  return true;
}

// Scales the shown frame into Picture, once per frame however many ticks show it.
bool ScaleShown(State& s) {
  const AVFrame& frame = *s.Shown.Frame;
  if (!PrepareScaler(s, frame)) return false;
  AVFrame* view = s.View.get();
  av_frame_unref(view);
  int result = av_frame_ref(view, &frame);
  if (result < 0) return Fail(s, "cannot reference a frame: " + AvErrorText(result));
  const PixelRect& cut = s.Plan.Source;
  view->crop_left = static_cast<size_t>(cut.Left);
  view->crop_top = static_cast<size_t>(cut.Top);
  view->crop_right = static_cast<size_t>(frame.width - cut.Left - cut.Width);
  view->crop_bottom = static_cast<size_t>(frame.height - cut.Top - cut.Height);
  result = av_frame_apply_cropping(view, AV_FRAME_CROP_UNALIGNED);
  if (result < 0) return Fail(s, "cannot cut the picture: " + AvErrorText(result));
  uint8_t* target[4] = {s.Scaled.get(), nullptr, nullptr, nullptr};
  const int targetStride[4] = {s.ScaledStride, 0, 0, 0};
  result =
      sws_scale(s.Scaler.get(), view->data, view->linesize, 0, view->height, target, targetStride);
  av_frame_unref(view);
  if (result <= 0) return Fail(s, "cannot scale a picture: " + AvErrorText(result));
  PlacePicture(s.Scaled.get(), s.ScaledStride, s.Plan, s.QuarterTurns, s.Picture.data(),
               s.Options.Width, s.Options.Height);
  ++s.Stats.FramesScaled;
  s.ShownScaled = true;
  return true;
}

// The largest size reduction the decoder offers that still leaves at least as
// many pixels as the grab takes from the picture.
int ChooseLowres(const AVCodec& decoder, const AVCodecParameters& parameters, const State& s) {
  if (decoder.max_lowres <= 0 || parameters.width <= 0 || parameters.height <= 0) return 0;
  PictureShape shape;
  shape.Width = parameters.width;
  shape.Height = parameters.height;
  if (parameters.sample_aspect_ratio.num > 0) {
    shape.AspectNum = parameters.sample_aspect_ratio.num;
    shape.AspectDen = parameters.sample_aspect_ratio.den;
  }
  shape.QuarterTurns = s.QuarterTurns;
  const FitPlan plan = PlanFit(shape, s.Options.Width, s.Options.Height, s.Options.Fit);
  int lowres = 0;
  while (lowres < decoder.max_lowres &&
         AV_CEIL_RSHIFT(plan.Source.Width, lowres + 1) >= plan.ScaledWidth &&
         AV_CEIL_RSHIFT(plan.Source.Height, lowres + 1) >= plan.ScaledHeight) {
    ++lowres;
  }
  return lowres;
}

// Microseconds from the stream's start to its end, -1 if the file does not say.
int64_t StreamLength(const State& s) {
  if (s.Stream->duration != AV_NOPTS_VALUE && s.Stream->duration > 0) {
    return av_rescale_q(s.Stream->duration, s.TimeBase, kMicroseconds);
  }
  const AVFormatContext& format = *s.Format;
  if (format.duration == AV_NOPTS_VALUE || format.duration <= 0) return -1;
  int64_t length = format.duration;
  if (format.start_time != AV_NOPTS_VALUE && s.Origin != AV_NOPTS_VALUE) {
    // The file's times may begin before the video's, with another stream.
    length -= av_rescale_q(s.Origin, s.TimeBase, kMicroseconds) - format.start_time;
  }
  return length;
}

bool OpenDecoder(State& s, const AVCodec& decoder) {
  s.Codec.reset(avcodec_alloc_context3(&decoder));
  if (!s.Codec) return Fail(s, "out of memory");
  int result = avcodec_parameters_to_context(s.Codec.get(), s.Stream->codecpar);
  if (result < 0) return Fail(s, "cannot set up the decoder: " + AvErrorText(result));
  s.Codec->pkt_timebase = s.TimeBase;
  s.Codec->thread_count = 0;  // as many as the machine has
  s.Codec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  s.Codec->lowres = ChooseLowres(decoder, *s.Stream->codecpar, s);
  result = avcodec_open2(s.Codec.get(), &decoder, nullptr);
  if (result < 0) {
    return Fail(
        s, std::string("cannot open the ") + decoder.name + " decoder: " + AvErrorText(result));
  }
  s.Stats.Lowres = s.Codec->lowres;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(s.Codec->codec_id);
  s.IntraOnly = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
  s.Window = descriptor && (descriptor->props & AV_CODEC_PROP_REORDER) ? kReorderWindow : 1;
  return true;
}

bool FindVideoStream(State& s, const AVCodec*& decoder) {
  AVFormatContext* format = s.Format.get();
  const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (index == AVERROR_STREAM_NOT_FOUND) return Fail(s, "has no video stream");
  if (index == AVERROR_DECODER_NOT_FOUND) {
    const int undecodable = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVCodecID id =
        undecodable >= 0 ? format->streams[undecodable]->codecpar->codec_id : AV_CODEC_ID_NONE;
    return Fail(s, std::string("cannot decode its video: this FFmpeg has no decoder for ") +
                       (id == AV_CODEC_ID_NONE ? "its unknown codec" : avcodec_get_name(id)));
  }
  if (index < 0) return Fail(s, "cannot choose a video stream: " + AvErrorText(index));
  s.Stream = format->streams[index];
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  s.TimeBase = s.Stream->time_base;
  s.Origin = s.Stream->start_time;
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(s.Stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix && size >= 9 * sizeof(int32_t)) {
    int32_t values[9];
    std::memcpy(values, matrix, sizeof values);
    s.QuarterTurns = QuarterTurnsOf(av_display_rotation_get(values));
  }
  return true;
}

bool Open(State& s) {
  const VideoInputOptions& o = s.Options;
  if (o.Width <= 0 || o.Height <= 0) return Fail(s, "the grab has no size");
  if (o.StartMicroseconds < 0) return Fail(s, "the start lies before the video");
  AVFormatContext* format = nullptr;
  int result = avformat_open_input(&format, o.Path.c_str(), nullptr, nullptr);
  if (result < 0) return Fail(s, "cannot open: " + AvErrorText(result));
  s.Format.reset(format);
  result = avformat_find_stream_info(format, nullptr);
  if (result < 0) return Fail(s, "cannot read its streams: " + AvErrorText(result));
  const AVCodec* decoder = nullptr;
  if (!FindVideoStream(s, decoder) || !OpenDecoder(s, *decoder)) return false;

  s.Length = StreamLength(s);
  if (s.Length >= 0 && o.StartMicroseconds >= s.Length + kLengthSlackMicroseconds) {
    return Fail(s, "the start, " + Seconds(o.StartMicroseconds) +
                       ", lies past the end of the video (" + Seconds(s.Length) + ")");
  }
  s.Received.reset(av_frame_alloc());
  s.View.reset(av_frame_alloc());
  if (!s.Received || !s.View) return Fail(s, "out of memory");
  s.Picture.assign(static_cast<size_t>(o.Width) * o.Height * 3, 0);
  // Near the beginning, decoding from there costs less than a seek.
  if (o.StartMicroseconds > s.SeekBackoff && s.Origin != AV_NOPTS_VALUE &&
      !SeekBeforeStart(s, false)) {
    return false;
  }
  // Decoding up to the first tick's frame here finds a video without a
  // picture there before anything is made of it.
  return ChooseTickFrame(s) == GrabResult::Picture;
}

}  // namespace

std::optional<int64_t> ParseTimeSpec(std::string_view text) {
  // In seconds: some 31 years, far within int64_t microseconds.
  constexpr int64_t kLongestTime = 1000000000;
  // [[hh:]mm:]ss[.fraction]; minutes and seconds after a colon stay below 60.
  int64_t whole = 0;
  int fields = 0;
  size_t at = 0;
  for (;;) {
    const size_t begin = at;
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      if (value > kLongestTime) return std::nullopt;
      value = value * 10 + (text[at] - '0');
      ++at;
    }
    if (at == begin) return std::nullopt;
    if (fields > 0 && value >= 60) return std::nullopt;
    if (whole > kLongestTime / 60) return std::nullopt;
    whole = whole * 60 + value;
    ++fields;
    if (at < text.size() && text[at] == ':') {
      if (fields == 3) return std::nullopt;
      ++at;
      continue;
    }
    break;
  }
  int64_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const size_t begin = at;
    int64_t scale = 100000;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fraction += (text[at] - '0') * scale;  // digits past the microsecond are dropped
      scale /= 10;
      ++at;
    }
    if (at == begin) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  return whole * 1000000 + fraction;
}

VideoFrameInput::VideoFrameInput(std::unique_ptr<State> state) : state_(std::move(state)) {}
VideoFrameInput::~VideoFrameInput() = default;

bool VideoFrameInput::Probe() {
  State& s = *state_;
  if (!s.Error.empty()) return false;
  if (!TickInMovie(s, s.Tick)) return Fail(s, "holds no picture in the time asked for");
  return true;
}

GrabResult VideoFrameInput::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  State& s = *state_;
  if (!s.Error.empty()) return GrabResult::Failed;
  const size_t frameBytes = CaptureBytes(params);
  if (frameBytes != s.Picture.size()) {
    Fail(s, "a grab of " + std::to_string(frameBytes) + " bytes was asked for, not " +
                std::to_string(s.Picture.size()));
    return GrabResult::Failed;
  }
  if (!TickInMovie(s, s.Tick)) return GrabResult::End;
  const GrabResult chosen = ChooseTickFrame(s);
  if (chosen != GrabResult::Picture) return chosen;
  if (!s.ShownScaled && !ScaleShown(s)) return GrabResult::Failed;
  std::memcpy(captureBuffer, s.Picture.data(), frameBytes);
  ++s.Tick;
  return GrabResult::Picture;
}

std::string VideoFrameInput::Problem() const {
  const State& s = *state_;
  if (!s.Error.empty()) return s.Error;
  auto count = [](int64_t n, const char* what) {
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
  };
  std::string text;
  if (s.Stats.DamagedPackets > 0)
    text = "skipped " + count(s.Stats.DamagedPackets, "damaged packet");
  if (s.Stats.MarkedDamaged > 0) {
    text += (text.empty() ? "found " : ", found ") + count(s.Stats.MarkedDamaged, "packet") +
            " marked as damaged";
  }
  return text;
}

int64_t VideoFrameInput::ExpectedTicks() const {
  const State& s = *state_;
  const int64_t duration = s.Options.DurationMicroseconds;
  int64_t span = -1;
  // At least one: the stated length can fall short of the last frame's end.
  if (s.Length >= 0) span = std::max<int64_t>(s.Length - s.Options.StartMicroseconds, 1);
  if (duration >= 0 && (span < 0 || duration < span)) span = duration;
  return span < 0 ? -1 : CeilDiv(span, kTickMicroseconds);
}

const VideoInputStats& VideoFrameInput::Stats() const { return state_->Stats; }

void QuietenLibavMessages() { av_log_set_level(AV_LOG_FATAL); }

std::unique_ptr<VideoFrameInput> OpenVideoInput(const VideoInputOptions& options,
                                                std::string& error) {
  auto state = std::make_unique<VideoFrameInput::State>();
  state->Options = options;
  if (!Open(*state)) {
    error = state->Error;
    return nullptr;
  }
  return std::make_unique<VideoFrameInput>(std::move(state));
}

}  // namespace brisklet
