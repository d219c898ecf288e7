// SPDX-License-Identifier: GPL-3.0-or-later
// Nothing is allocated while a movie runs: every buffer is part of the state.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "encoder_fixture.h"

namespace {
std::atomic<long> g_allocations{0};
}

void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// The operator new above takes its memory from malloc, so free is its match;
// GCC, inlining these into the tests' own new and delete, cannot see that.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace brisklet {
namespace {

// Fills the grab without allocating.
class StripesSource final : public FrameSource {
 public:
  GrabResult Grab(const MovieParams& p, uint8_t* buffer) override {
    const int n = p.W * p.ZoomFactor * p.H * p.ZoomFactor * 3;
    for (int k = 0; k < n; ++k) buffer[k] = uint8_t(k / 7 + tick_ * 13);
    ++tick_;
    return GrabResult::Picture;
  }

 private:
  int tick_ = 0;
};

class CountingView final : public Presentation {
 public:
  void DrawPreview(const EncoderState&) override {}
  void ShowStatus(const char* text) override { last = text[0]; }
  char last = 0;
};

TEST(FrameTick, AllocatesNothing) {
  for (DitherMethodId dither : {kDitherNone, kDitherOrdered, kDitherFloydSteinberg}) {
    auto s = std::make_unique<EncoderState>();
    StripesSource source;
    CountingView view;
    ASSERT_EQ(CreateMovieFile(s->Writer, "/dev/null"), MovieStatus::Ok);
    BeginMovie(*s, {96, 80, 2, dither, 18});
    const long before = g_allocations.load();
    StartRecording(*s);
    for (int k = 0; k < 40; ++k) {
      FrameTick(*s, k % 3 == 0 ? 0 : 20, source, view);
      if (k == 20) PauseRecording(*s);
      if (k == 25) StartRecording(*s);
    }
    BrightChange(*s, 300, 700);
    FrameTick(*s, 5, source, view);
    EndMovie(*s, view);
    EXPECT_EQ(g_allocations.load() - before, 0) << "dither " << dither;
    EXPECT_EQ(view.last, '3');  // "35 frames, ..." reached the view
  }
}

}  // namespace
}  // namespace brisklet
