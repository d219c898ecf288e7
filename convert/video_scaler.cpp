// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/video_scaler.h"

extern "C" {
#include <libavutil/cpu.h>
#include <libavutil/pixdesc.h>
}

#include <mutex>

namespace brisklet {

namespace {

// A scaler from width by height pixels of format to scaledWidth by
// scaledHeight, blue, green and red, made as for a processor with slow
// gathers: swscale's AVX2 horizontal scaler, which loads its pixels with
// vpgatherdd, then gives way to its SSE ones, which give the same bytes. On
// the AMD EPYC it was measured on, a 1080p frame scaled to 192x108 in 0.8 ms
// instead of 1.4, and scaling took 7% of a conversion's processor time, not 12%.
// The flags are the process's own: they are set only while the scaler is
// made, one scaler at a time. A decoder that reads them meanwhile decodes to
// the same bytes whichever code it picks.
SwsContext* NewScaler(int width, int height, AVPixelFormat format, int scaledWidth,
                      int scaledHeight) {
  static std::mutex forcingFlags;
  const std::lock_guard lock(forcingFlags);
  const int cpuFlags = av_get_cpu_flags();
  av_force_cpu_flags(cpuFlags | AV_CPU_FLAG_SLOW_GATHER);
  SwsContext* scaler = sws_getContext(width, height, format, scaledWidth, scaledHeight,
                                      AV_PIX_FMT_BGR24, SWS_AREA, nullptr, nullptr, nullptr);
  av_force_cpu_flags(cpuFlags);
  return scaler;
}

}  // namespace

VideoScaler::VideoScaler(int gridWidth, int gridHeight, FitMode fit, int quarterTurns)
    : gridWidth_(gridWidth), gridHeight_(gridHeight), fit_(fit), quarterTurns_(quarterTurns) {}

Result<> VideoScaler::Prepare(const AVFrame& frame, AVRational aspect) {
  if (scaler_ && frame.width == keyWidth_ && frame.height == keyHeight_ &&
      frame.format == keyFormat_ && frame.colorspace == keyColorspace_ &&
      frame.color_range == keyRange_ && av_cmp_q(aspect, keyAspect_) == 0) {
    return {};
  }
  const auto format = static_cast<AVPixelFormat>(frame.format);
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(format);
  if (!descriptor || !sws_isSupportedInput(format)) {
    const char* name = av_get_pix_fmt_name(format);
    return Failure{std::string("cannot convert pictures of pixel format ") + (name ? name : "?")};
  }
  PictureShape shape;
  shape.Width = frame.width;
  shape.Height = frame.height;
  shape.AspectNum = aspect.num > 0 ? aspect.num : 1;
  shape.AspectDen = aspect.num > 0 ? aspect.den : 1;
  shape.QuarterTurns = quarterTurns_;
  plan_ = PlanFit(shape, gridWidth_, gridHeight_, fit_);
  // A subsampled chroma plane can only be cut at whole chroma samples.
  const int alignX = (1 << descriptor->log2_chroma_w) - 1;
  const int alignY = (1 << descriptor->log2_chroma_h) - 1;
  plan_.Source.Left &= ~alignX;
  plan_.Source.Top &= ~alignY;

  scaler_.reset(NewScaler(plan_.Source.Width, plan_.Source.Height, format, plan_.ScaledWidth,
                          plan_.ScaledHeight));
  if (!scaler_) return Failure{"cannot set up the scaler"};
  if (!(descriptor->flags & AV_PIX_FMT_FLAG_RGB) && descriptor->nb_components >= 3) {
    // Convert with the matrix and range the video declares, not always BT.601.
    int* inverse = nullptr;
    int* table = nullptr;
    int sourceRange = 0, targetRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(scaler_.get(), &inverse, &sourceRange, &table, &targetRange,
                                 &brightness, &contrast, &saturation) >= 0) {
      if (frame.color_range == AVCOL_RANGE_JPEG) sourceRange = 1;
      if (sws_setColorspaceDetails(scaler_.get(), sws_getCoefficients(frame.colorspace),
                                   sourceRange, table, targetRange, brightness, contrast,
                                   saturation) < 0) {
        return Failure{"cannot set the scaler's colour conversion"};
      }
    }
  }
  // Rows aligned for the scaler's vector code, with room for it to overrun.
  scaledStride_ = (plan_.ScaledWidth * 3 + 63) & ~63;
  scaled_.reset(static_cast<uint8_t*>(
      av_malloc(static_cast<size_t>(scaledStride_) * (plan_.ScaledHeight + 1) + 64)));
  if (!scaled_) return Failure{"out of memory"};
  if (!view_) view_.reset(av_frame_alloc());
  if (!view_) return Failure{"out of memory"};
  keyWidth_ = frame.width;
  keyHeight_ = frame.height;
  keyFormat_ = frame.format;
  keyColorspace_ = frame.colorspace;
  keyRange_ = frame.color_range;
  keyAspect_ = aspect;
  return {};
}

Result<> VideoScaler::Scale(const AVFrame& frame, AVRational aspect, uint8_t* grab) {
  if (Result<> prepared = Prepare(frame, aspect); !prepared) return prepared;
  AVFrame* view = view_.get();
  av_frame_unref(view);
  int result = av_frame_ref(view, &frame);
  if (result < 0) return Failure{"cannot reference a frame: " + AvErrorText(result)};
  const PixelRect& cut = plan_.Source;
  view->crop_left = static_cast<size_t>(cut.Left);
  view->crop_top = static_cast<size_t>(cut.Top);
  view->crop_right = static_cast<size_t>(frame.width - cut.Left - cut.Width);
  view->crop_bottom = static_cast<size_t>(frame.height - cut.Top - cut.Height);
  result = av_frame_apply_cropping(view, AV_FRAME_CROP_UNALIGNED);
  if (result < 0) return Failure{"cannot cut the picture: " + AvErrorText(result)};
  uint8_t* target[4] = {scaled_.get(), nullptr, nullptr, nullptr};
  const int targetStride[4] = {scaledStride_, 0, 0, 0};
  result =
      sws_scale(scaler_.get(), view->data, view->linesize, 0, view->height, target, targetStride);
  av_frame_unref(view);
  if (result <= 0) return Failure{"cannot scale a picture: " + AvErrorText(result)};
  PlacePicture(scaled_.get(), scaledStride_, plan_, quarterTurns_, grab, gridWidth_, gridHeight_);
  return {};
}

}  // namespace brisklet
