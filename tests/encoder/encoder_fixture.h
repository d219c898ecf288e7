// SPDX-License-Identifier: GPL-3.0-or-later
// A heap EncoderState set up for a movie of the given size, as the tests need it.
#pragma once

#include <cstring>
#include <functional>
#include <memory>

#include "encoder/encoder.h"
#include "encoder/stages.h"

namespace brisklet::test {

inline std::unique_ptr<EncoderState> NewState(int32_t W, int32_t H, int32_t zoom = 1,
                                              DitherMethodId dither = kDitherNone) {
  auto s = std::make_unique<EncoderState>();
  BeginMovie(*s, MovieParams{W, H, zoom, dither, 18});
  return s;
}

// Fills a plane's picture cells from f(column, row).
template <typename F>
void FillPlane(LumaPlane& plane, int32_t W, int32_t H, F f) {
  for (int32_t i = 0; i < H; ++i)
    for (int32_t j = 0; j < W; ++j) plane[i][j] = f(j, i);
}

// Hands in pictures made by a function of (tick, column, row) -> blue, green, red.
class PictureSource final : public FrameSource {
 public:
  using Pixel = std::function<void(int tick, int x, int y, uint8_t bgr[3])>;
  explicit PictureSource(Pixel pixel) : pixel_(std::move(pixel)) {}
  static PictureSource Gray(uint8_t g) {
    return PictureSource([g](int, int, int, uint8_t bgr[3]) { bgr[0] = bgr[1] = bgr[2] = g; });
  }
  GrabResult Grab(const MovieParams& p, uint8_t* buffer) override {
    const int w = p.W * p.ZoomFactor, h = p.H * p.ZoomFactor;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixel_(tick_, x, y, buffer + 3 * (y * w + x));
    ++tick_;
    return GrabResult::Picture;
  }

 private:
  Pixel pixel_;
  int tick_ = 0;
};

// Keeps the last status text it was shown.
class StatusRecorder final : public Presentation {
 public:
  void DrawPreview(const EncoderState&) override { ++previews; }
  void ShowStatus(const char* text) override {
    last = text;
    ++statuses;
  }
  std::string last;
  int previews = 0;
  int statuses = 0;
};

}  // namespace brisklet::test
