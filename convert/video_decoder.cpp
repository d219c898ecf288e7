// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/video_decoder.h"

#include <algorithm>
#include <cstring>
#include <thread>

extern "C" {
#include <libavutil/display.h>
}

namespace brisklet {

namespace {

// A decoder reorders frames by at most this many packets (H.264 allows 16):
// reading this far ahead tells which frame follows a packet's on screen.
constexpr size_t kReorderWindow = 16;
// Decode errors in a row after which the rest of the file counts as lost.
constexpr int kMaxErrorsInARow = 1000;
// Decoding threads, each with a frame of its own in flight. Past about
// twelve, more of them take cores from the reading and the scaling threads
// more than they add to the decoding. The benchmark's 1080p H.264
// clip took, against ffmpeg decoding it, on 15 cores: near idle (load 3 to 6)
// 0.94 to 0.96 with twelve, 0.97 with FFmpeg's own count (16), 1.11 with
// eight; at load 12, 0.89, 0.91 and 0.97; at loads of 16 to 37, twelve took
// from 4% less to 7% more than eight, sixteen up to 15% more.
constexpr unsigned kMostDecodingThreads = 12;
// A decoding time this far back begins another recording joined on: further
// than the first packets after a seek stray, which can be a few frames.
constexpr int64_t kRestartMicroseconds = 500000;

// The largest size reduction the decoder offers that still leaves at least as
// many pixels as the grab takes from the picture.
int ChooseLowres(const AVCodec& decoder, const AVCodecParameters& parameters, int quarterTurns,
                 const VideoDecoderOptions& o) {
  if (decoder.max_lowres <= 0 || parameters.width <= 0 || parameters.height <= 0) return 0;
  PictureShape shape;
  shape.Width = parameters.width;
  shape.Height = parameters.height;
  if (parameters.sample_aspect_ratio.num > 0) {
    shape.AspectNum = parameters.sample_aspect_ratio.num;
    shape.AspectDen = parameters.sample_aspect_ratio.den;
  }
  shape.QuarterTurns = quarterTurns;
  const FitPlan plan = PlanFit(shape, o.GridWidth, o.GridHeight, o.Fit);
  int lowres = 0;
  while (lowres < decoder.max_lowres &&
         AV_CEIL_RSHIFT(plan.Source.Width, lowres + 1) >= plan.ScaledWidth &&
         AV_CEIL_RSHIFT(plan.Source.Height, lowres + 1) >= plan.ScaledHeight) {
    ++lowres;
  }
  return lowres;
}

// A song's cover art is a video stream of one attached picture: no video.
bool IsAttachedPicture(const AVStream& stream) {
  return stream.disposition & AV_DISPOSITION_ATTACHED_PIC;
}

// The first video stream that is more than an attached picture, or null.
const AVStream* FirstMovingVideo(const AVFormatContext& format) {
  for (unsigned i = 0; i < format.nb_streams; ++i) {
    const AVStream& stream = *format.streams[i];
    if (stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !IsAttachedPicture(stream))
      return &stream;
  }
  return nullptr;
}

}  // namespace

Result<std::unique_ptr<VideoDecoder>> VideoDecoder::Open(const VideoDecoderOptions& options) {
  std::unique_ptr<VideoDecoder> d(new VideoDecoder);
  AVFormatContext* format = avformat_alloc_context();
  if (!format) return Failure{"out of memory"};
  if (options.StopAsked) {
    d->stopAsked_ = options.StopAsked;
    format->interrupt_callback = {&VideoDecoder::Interrupted, d.get()};
  }
  // Frees format if it fails.
  int result = avformat_open_input(&format, options.Path.c_str(), nullptr, nullptr);
  if (result < 0) return Failure{"cannot open: " + AvErrorText(result)};
  d->format_.reset(format);
  result = avformat_find_stream_info(format, nullptr);
  if (result < 0) return Failure{"cannot read its streams: " + AvErrorText(result)};
  const Result<const AVCodec*> decoder = d->FindVideoStream();
  if (!decoder) return Failure{decoder.Error()};
  if (Result<> opened = d->OpenCodec(**decoder, options); !opened) return Failure{opened.Error()};
  d->received_.reset(av_frame_alloc());
  if (!d->received_) return Failure{"out of memory"};
  return d;
}

VideoDecoder::~VideoDecoder() = default;

int VideoDecoder::Interrupted(void* decoder) {
  return static_cast<VideoDecoder*>(decoder)->stopAsked_() ? 1 : 0;
}

bool VideoDecoder::Fail(std::string message) {
  if (error_.empty()) error_ = std::move(message);
  return false;
}

Result<const AVCodec*> VideoDecoder::FindVideoStream() {
  AVFormatContext* format = format_.get();
  const AVStream* moving = FirstMovingVideo(*format);
  if (!moving) return Failure{"has no video stream"};
  const AVCodec* decoder = nullptr;
  int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  // Cover art chosen over a video means that no decoder knows the video.
  if (index >= 0 && IsAttachedPicture(*format->streams[index])) index = AVERROR_DECODER_NOT_FOUND;
  if (index == AVERROR_DECODER_NOT_FOUND) {
    const AVCodecID id = moving->codecpar->codec_id;
    return Failure{std::string("cannot decode its video: this FFmpeg has no decoder for ") +
                   (id == AV_CODEC_ID_NONE ? "its unknown codec" : avcodec_get_name(id))};
  }
  if (index < 0) return Failure{"cannot choose a video stream: " + AvErrorText(index)};
  stream_ = format->streams[index];
  for (unsigned i = 0; i < format->nb_streams; ++i) {
    if (static_cast<int>(i) != index) format->streams[i]->discard = AVDISCARD_ALL;
  }
  timeBase_ = stream_->time_base;
  origin_ = stream_->start_time;
  timesMayRestart_ = format->iformat && (format->iformat->flags & AVFMT_TS_DISCONT);
  size_t size = 0;
  const uint8_t* matrix = av_stream_get_side_data(stream_, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix && size >= 9 * sizeof(int32_t)) {
    int32_t values[9];
    std::memcpy(values, matrix, sizeof values);
    quarterTurns_ = QuarterTurnsOf(av_display_rotation_get(values));
  }
  return decoder;
}

Result<> VideoDecoder::OpenCodec(const AVCodec& decoder, const VideoDecoderOptions& options) {
  codec_.reset(avcodec_alloc_context3(&decoder));
  if (!codec_) return Failure{"out of memory"};
  int result = avcodec_parameters_to_context(codec_.get(), stream_->codecpar);
  if (result < 0) return Failure{"cannot set up the decoder: " + AvErrorText(result)};
  codec_->pkt_timebase = timeBase_;
  const unsigned cores = std::thread::hardware_concurrency();
  codec_->thread_count =
      static_cast<int>(std::min(cores, kMostDecodingThreads));  // 0: FFmpeg's choice
  codec_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  codec_->lowres = ChooseLowres(decoder, *stream_->codecpar, quarterTurns_, options);
  result = avcodec_open2(codec_.get(), &decoder, nullptr);
  if (result < 0) {
    return Failure{std::string("cannot open the ") + decoder.name +
                   " decoder: " + AvErrorText(result)};
  }
  stats_.Lowres = codec_->lowres;
  const AVCodecDescriptor* descriptor = avcodec_descriptor_get(codec_->codec_id);
  intraOnly_ = descriptor && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
  window_ = descriptor && (descriptor->props & AV_CODEC_PROP_REORDER) ? kReorderWindow : 1;
  return {};
}

int64_t VideoDecoder::Length() const {
  if (stream_->duration != AV_NOPTS_VALUE && stream_->duration > 0) {
    return av_rescale_q(stream_->duration, timeBase_, kMicroseconds);
  }
  const AVFormatContext& format = *format_;
  if (format.duration == AV_NOPTS_VALUE || format.duration <= 0) return -1;
  int64_t length = format.duration;
  if (format.start_time != AV_NOPTS_VALUE && stream_->start_time != AV_NOPTS_VALUE) {
    // The file's times may begin before the video's, with another stream.
    length -= av_rescale_q(stream_->start_time, timeBase_, kMicroseconds) - format.start_time;
  }
  return length;
}

bool VideoDecoder::MovOnAPipe() const {
  const AVInputFormat* kind = format_->iformat;
  const bool mov = kind && kind->name && std::strncmp(kind->name, "mov,", 4) == 0;
  return mov && !(format_->pb && (format_->pb->seekable & AVIO_SEEKABLE_NORMAL));
}

AVRational VideoDecoder::SampleAspect(const AVFrame& frame) const {
  return av_guess_sample_aspect_ratio(format_.get(), stream_, const_cast<AVFrame*>(&frame));
}

void VideoDecoder::NoteDamage(int error) {
  ++stats_.DamagedPackets;
  lastDecodeError_ = error;
}

// Whether any tick can show the frame of this packet. When in doubt, yes: the
// first frame (ticks before it show it), the last one, frames without times.
bool VideoDecoder::Wanted(const AVPacket& packet) const {
  if (!ticksWithin_ || packet.pts == AV_NOPTS_VALUE || origin_ == AV_NOPTS_VALUE) return true;
  if (packet.pts <= earliestPts_) return true;
  // The frame shown after this one: the smallest later time of the packets around it.
  int64_t following = AV_NOPTS_VALUE;
  auto consider = [&](int64_t candidate) {
    if (candidate != AV_NOPTS_VALUE && candidate > packet.pts &&
        (following == AV_NOPTS_VALUE || candidate < following)) {
      following = candidate;
    }
  };
  for (const PacketPtr& p : ahead_) consider(p->pts);
  for (int64_t p : recentPts_) consider(p);
  if (following == AV_NOPTS_VALUE) return true;
  // Widened by a microsecond each way, so that rounding errs towards decoding.
  const int64_t fromUs =
      av_rescale_q_rnd(packet.pts - origin_, timeBase_, kMicroseconds, AV_ROUND_DOWN) - 1;
  const int64_t toUs =
      av_rescale_q_rnd(following - origin_, timeBase_, kMicroseconds, AV_ROUND_UP) + 1;
  return ticksWithin_(fromUs, toUs);
}

// Two recordings joined end to end (cat a.ts b.ts) start their times over
// where the second begins; a player plays on, and so does the video: a
// packet whose decoding time goes back by more than kRestartMicroseconds
// begins a new part, moved to follow the packet before it by one frame. The
// packets are moved, not the decoded frames, since which of them are decoded
// is chosen by their times. Only in formats whose times may jump in
// mid-file, by FFmpeg's account (MPEG transport and program streams, FLV):
// in others (mp4, mkv) the times are left exactly as the file has them.
void VideoDecoder::ContinueAcrossRestart(AVPacket& packet) {
  if (!timesMayRestart_) return;
  Restarts& r = restarts_;
  // Told by the decoding times alone, which only go forward: the times
  // shown go back and forth wherever frames are reordered.
  if (packet.dts != AV_NOPTS_VALUE) {
    const int64_t time = packet.dts + r.Shift;
    if (r.LastDecodeTime != AV_NOPTS_VALUE &&
        time < r.LastDecodeTime - av_rescale_q(kRestartMicroseconds, kMicroseconds, timeBase_)) {
      r.Shift += r.LastDecodeTime + std::max<int64_t>(r.LastDuration, 1) - time;
    }
    r.LastDecodeTime = packet.dts + r.Shift;
    r.LastDuration = packet.duration > 0 ? packet.duration : NominalFrameDuration();
  }
  if (packet.pts != AV_NOPTS_VALUE) packet.pts += r.Shift;
  if (packet.dts != AV_NOPTS_VALUE) packet.dts += r.Shift;
}

// Where the times may start over, a time stands for a moment in each of the
// recordings joined end to end, and FFmpeg's seek by time may land in any of
// them. So the packets are read from the beginning, without decoding, their
// times carried on across each restart, up to timestamp; reading then goes
// on from the byte of the last keyframe at or before it (the beginning if
// there is none), with the restarts as they stood there.
int VideoDecoder::SeekOnJoinedTimes(int64_t timestamp) {
  AVFormatContext* format = format_.get();
  int result = av_seek_frame(format, -1, 0, AVSEEK_FLAG_BYTE);
  if (result < 0) return result;
  restarts_ = Restarts{};
  int64_t landing = 0;
  Restarts atLanding;
  PacketPtr packet(av_packet_alloc());
  if (!packet) return AVERROR(ENOMEM);
  for (int errorsInARow = 0; errorsInARow <= kMaxErrorsInARow;) {
    av_packet_unref(packet.get());
    const Restarts before = restarts_;
    result = av_read_frame(format, packet.get());
    if (result == AVERROR_EOF) break;
    if (result < 0 && format->pb && format->pb->error) return result;
    errorsInARow = result < 0 ? errorsInARow + 1 : 0;
    if (result < 0 || packet->stream_index != stream_->index) continue;
    ContinueAcrossRestart(*packet);
    const int64_t decodeTime = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
    if (decodeTime != AV_NOPTS_VALUE && decodeTime > timestamp) break;
    if ((packet->flags & AV_PKT_FLAG_KEY) && packet->pos >= 0 && packet->pts != AV_NOPTS_VALUE &&
        packet->pts <= timestamp) {
      landing = packet->pos;
      atLanding = before;
    }
  }
  restarts_ = atLanding;
  return av_seek_frame(format, -1, landing, AVSEEK_FLAG_BYTE);
}

// Reads packets of the video stream until enough lie ahead of the next one.
bool VideoDecoder::FillAhead() {
  while (!demuxEnded_ && ahead_.size() <= window_) {
    PacketPtr packet(av_packet_alloc());
    if (!packet) return Fail("out of memory");
    const int result = av_read_frame(format_.get(), packet.get());
    if (result == AVERROR_EOF) {
      demuxEnded_ = true;
      break;
    }
    if (result == AVERROR_EXIT) return Fail("stopped while reading");
    if (result < 0) {
      if (format_->pb && format_->pb->error) {
        return Fail("cannot read the file: " + AvErrorText(result));
      }
      // Damage the demuxer could not step over at once; it resyncs further on.
      NoteDamage(result);
      if (++errorsInARow_ > kMaxErrorsInARow) demuxEnded_ = true;
      continue;
    }
    if (packet->stream_index != stream_->index) continue;
    ++stats_.PacketsRead;
    ContinueAcrossRestart(*packet);
    if (packet->pts != AV_NOPTS_VALUE) earliestPts_ = std::min(earliestPts_, packet->pts);
    ahead_.push_back(std::move(packet));
  }
  return true;
}

// Sends the next packet to the decoder, or the end of the stream once all are sent.
bool VideoDecoder::SendNext() {
  if (!FillAhead()) return false;
  if (ahead_.empty()) {
    const int result = avcodec_send_packet(codec_.get(), nullptr);
    if (result < 0 && result != AVERROR_EOF) {
      return Fail("cannot finish decoding: " + AvErrorText(result));
    }
    flushed_ = true;
    return true;
  }
  PacketPtr packet = std::move(ahead_.front());
  ahead_.pop_front();
  const bool wanted = Wanted(*packet);
  recentPts_.push_back(packet->pts);
  if (recentPts_.size() > 2 * kReorderWindow) recentPts_.pop_front();
  // A packet the file marks as damaged is decoded as far as it goes, as a
  // player does: the mark may only mean a gap in the file's own counters, as
  // where two recordings were joined, and it can land on the packet before the
  // damaged one.
  if (packet->flags & AV_PKT_FLAG_CORRUPT) ++stats_.MarkedDamaged;
  if (!wanted && intraOnly_) {
    ++stats_.PacketsDropped;
    return true;
  }
  if (!wanted) ++stats_.PacketsNonRefSkip;
  codec_->skip_frame = wanted ? AVDISCARD_DEFAULT : AVDISCARD_NONREF;
  const int result = avcodec_send_packet(codec_.get(), packet.get());
  if (result == AVERROR(ENOMEM)) return Fail("out of memory while decoding");
  if (result < 0) NoteDamage(result);
  return true;
}

// A frame's duration by the stream's nominal frame rate, for one that states
// none; 0 if the stream states no rate either.
int64_t VideoDecoder::NominalFrameDuration() const {
  const AVRational rate =
      stream_->avg_frame_rate.num > 0 ? stream_->avg_frame_rate : stream_->r_frame_rate;
  return rate.num > 0 && rate.den > 0 ? av_rescale_q(1, av_inv_q(rate), timeBase_) : 0;
}

// Takes the received frame into out, with its time from the stream's start.
bool VideoDecoder::TakeFrame(TimedFrame& out) {
  AVFrame* frame = received_.get();
  int64_t pts = frame->best_effort_timestamp;
  if (pts == AV_NOPTS_VALUE) {
    // No time at all: the frame follows the one before it.
    pts = lastPts_ == AV_NOPTS_VALUE ? (origin_ == AV_NOPTS_VALUE ? 0 : origin_)
                                     : lastPts_ + std::max<int64_t>(lastDuration_, 1);
  }
  if (origin_ == AV_NOPTS_VALUE) origin_ = pts;
  if (!out.Frame) out.Frame.reset(av_frame_alloc());
  if (!out.Frame) return Fail("out of memory");
  av_frame_unref(out.Frame.get());
  av_frame_move_ref(out.Frame.get(), frame);
  out.Pts = pts - origin_;
  out.Duration = out.Frame->pkt_duration > 0 ? out.Frame->pkt_duration : NominalFrameDuration();
  lastPts_ = pts;
  lastDuration_ = out.Duration;
  ++stats_.FramesDecoded;
  return true;
}

GrabResult VideoDecoder::Receive(TimedFrame& out) {
  for (;;) {
    const int result = avcodec_receive_frame(codec_.get(), received_.get());
    if (result == 0) {
      errorsInARow_ = 0;
      return TakeFrame(out) ? GrabResult::Picture : GrabResult::Failed;
    }
    if (result == AVERROR_EOF) return GrabResult::End;
    if (result == AVERROR(EAGAIN)) {
      if (flushed_) return GrabResult::End;
      if (!SendNext()) return GrabResult::Failed;
      continue;
    }
    if (result == AVERROR(ENOMEM)) {
      Fail("out of memory while decoding");
      return GrabResult::Failed;
    }
    // A frame that failed to decode, reported late by a decoding thread.
    NoteDamage(result);
    if (++errorsInARow_ > kMaxErrorsInARow) return GrabResult::End;
  }
}

int VideoDecoder::SeekBefore(int64_t targetUs) {
  const int64_t timestamp = origin_ + av_rescale_q(targetUs, kMicroseconds, timeBase_);
  const int result = timesMayRestart_ ? SeekOnJoinedTimes(timestamp)
                                      : av_seek_frame(format_.get(), stream_->index, timestamp,
                                                      AVSEEK_FLAG_BACKWARD);
  if (result < 0) return result;
  avcodec_flush_buffers(codec_.get());
  ahead_.clear();
  recentPts_.clear();
  earliestPts_ = INT64_MAX;
  demuxEnded_ = flushed_ = false;
  return 0;
}

}  // namespace brisklet
