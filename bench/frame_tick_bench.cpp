// SPDX-License-Identifier: GPL-3.0-or-later
// FrameTick at the largest grab, 96 by 80 movie pixels from 192 by 160 screen
// pixels, for each dither method, and at 100% zoom from 96 by 80. The pictures
// are made in advance; the grab copies one into CaptureBuffer (92 KB at 50%, as
// a screen grab does), nothing is drawn, and the movie file is /dev/null.
//
// The goal: at most 126 µs a tick for every method, 0.2% of the 63 ms tick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "encoder/encoder.h"

namespace {

using namespace brisklet;

constexpr int kFrames = 64;

// Moving content: a gradient that slides and a block that wanders.
std::vector<uint8_t> MakeFrames(int w, int h) {
  std::vector<uint8_t> frames(size_t(kFrames) * w * h * 3);
  for (int f = 0; f < kFrames; ++f)
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        uint8_t* p = &frames[((size_t(f) * h + y) * w + x) * 3];
        const bool block = std::abs(x - 2 * f) < 20 && std::abs(y - f) < 16;
        const uint8_t g = block ? uint8_t(250 - 3 * f) : uint8_t((x + y + 3 * f) & 255);
        p[0] = g;
        p[1] = uint8_t(g ^ 0x20);
        p[2] = uint8_t(255 - g);
      }
  return frames;
}

// Points the grab at the next picture of a prepared set.
class PreparedFrames final : public FrameSource {
 public:
  PreparedFrames(const std::vector<uint8_t>& frames, size_t frameBytes)
      : frames_(frames), frameBytes_(frameBytes) {}
  GrabResult Grab(const MovieParams&, uint8_t* buffer) override {
    std::memcpy(buffer, &frames_[next_ * frameBytes_], frameBytes_);
    next_ = (next_ + 1) % kFrames;
    return GrabResult::Picture;
  }

 private:
  const std::vector<uint8_t>& frames_;
  size_t frameBytes_;
  size_t next_ = 0;
};

void BM_FrameTick(benchmark::State& bench, DitherMethodId dither, int cth, int zoom = 2) {
  MovieParams params{96, 80, zoom, dither, 18};
  const int w = params.W * params.ZoomFactor, h = params.H * params.ZoomFactor;
  const auto frames = MakeFrames(w, h);
  PreparedFrames source(frames, size_t(w) * h * 3);
  NoPresentation view;
  auto s = std::make_unique<EncoderState>();
  CreateMovieFile(s->Writer, "/dev/null");
  BeginMovie(*s, params);
  StartRecording(*s);
  for (auto _ : bench) {
    FrameTick(*s, cth, source, view);
    benchmark::ClobberMemory();
  }
  EndMovie(*s, view);
}

BENCHMARK_CAPTURE(BM_FrameTick, none, kDitherNone, 8);
BENCHMARK_CAPTURE(BM_FrameTick, ordered, kDitherOrdered, 8);
BENCHMARK_CAPTURE(BM_FrameTick, floyd_steinberg, kDitherFloydSteinberg, 8);
BENCHMARK_CAPTURE(BM_FrameTick, floyd_steinberg_whole, kDitherFloydSteinberg, 0);
BENCHMARK_CAPTURE(BM_FrameTick, none_zoom100, kDitherNone, 8, 1);
BENCHMARK_CAPTURE(BM_FrameTick, floyd_steinberg_zoom100, kDitherFloydSteinberg, 8, 1);

}  // namespace

BENCHMARK_MAIN();
