// SPDX-License-Identifier: GPL-3.0-or-later
// The encoder as the page drives it, one tick at a time: the page puts each
// picture into the grab buffer and calls bw_tick, and presses and moves the
// buttons and bars between ticks, as brisklet-convert's session and the main
// window do. The movie goes to a file in the module's memory file system,
// which the page reads when the movie is closed.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <memory>
#include <string>

#include "convert/video_fit.h"
#include "encoder/encoder.h"
#include "web/wasm/web_api.h"

namespace brisklet {
namespace {

constexpr const char* kMoviePath = "/movie.mvi";

// The pixels are in the grab buffer before the tick: the page put them there.
class PutByThePage final : public FrameSource {
 public:
  GrabResult Grab(const MovieParams&, uint8_t*) override { return GrabResult::Picture; }
};

// Keeps the status text the window would show, for the page to read.
class KeptStatus final : public Presentation {
 public:
  void DrawPreview(const EncoderState&) override {}
  void ShowStatus(const char* text) override { last = text; }
  std::string last;
};

// What the window's buttons and bars hold.
struct Session {
  EncoderState State;
  int32_t Bright = 512, Contr = 512, Cth = 0;
  bool Recording = false;
  bool Open = false;
  KeptStatus View;
  std::string Message;
};

std::unique_ptr<Session> session;
FitPlan plan;

Session* Current() { return session && session->Open ? session.get() : nullptr; }

}  // namespace

uint8_t* GrabBuffer() {
  if (!session) session = std::make_unique<Session>();
  return session->State.CaptureBuffer;
}

const FitPlan& CurrentFitPlan() { return plan; }

}  // namespace brisklet

using namespace brisklet;

extern "C" {

// New and, unless paused, Record: 0, or 1 with bw_message when the file
// cannot be made. bright and contr are -1 for a bar that was not moved.
EMSCRIPTEN_KEEPALIVE int bw_begin(int width, int height, int zoom, int dither, int cth, int bright,
                                  int contr, int paused) {
  if (!session) session = std::make_unique<Session>();
  Session& w = *session;
  CloseMovieFile(w.State.Writer);
  w.Open = false;
  w.Bright = 512, w.Contr = 512, w.Cth = cth, w.Recording = false;
  w.View.last.clear();
  MovieParams p;
  p.W = width, p.H = height, p.ZoomFactor = zoom;
  p.DitherMethod = static_cast<DitherMethodId>(dither);
  EncoderState& s = w.State;
  if (CreateMovieFile(s.Writer, kMoviePath) != MovieStatus::Ok ||
      WriteMovieHeader(s.Writer, p.W, p.H, p.FrameDelayCode) != MovieStatus::Ok) {
    w.Message = DescribeMovieStatus(s.Writer, MovieStatus::CannotCreateFile, "in memory");
    CloseMovieFile(s.Writer);
    return 1;
  }
  if (bright >= 0 || contr >= 0) {
    w.Bright = bright >= 0 ? bright : 512;
    w.Contr = contr >= 0 ? contr : 512;
    BrightChange(s, w.Bright, w.Contr);
  }
  BeginMovie(s, p);
  if (!paused) {
    StartRecording(s);
    w.Recording = true;
  }
  w.Open = true;
  return 0;
}

// Where the page puts the W*z by H*z pixels of blue, green, red for the next tick.
EMSCRIPTEN_KEEPALIVE uint8_t* bw_grab_buffer() { return GrabBuffer(); }

// The grab from count pixels of red, green, blue, alpha.
EMSCRIPTEN_KEEPALIVE void bw_put_rgba(const uint8_t* rgba, int count) {
  uint8_t* to = bw_grab_buffer();
  for (int i = 0; i < count; ++i, rgba += 4, to += 3) {
    to[0] = rgba[2], to[1] = rgba[1], to[2] = rgba[0];
  }
}

// One tick on the grab buffer: a TickStatus (0 Ok, 1 cannot write, 2 full).
EMSCRIPTEN_KEEPALIVE int bw_tick() {
  Session* w = Current();
  if (!w) return static_cast<int>(TickStatus::CannotWriteFile);
  PutByThePage source;
  return static_cast<int>(FrameTick(w->State, w->Cth, source, w->View));
}

// Record and Pause, as the window offers them: Record while recording and
// Pause while paused do nothing.
EMSCRIPTEN_KEEPALIVE void bw_record() {
  if (Session* w = Current(); w && !w->Recording) {
    StartRecording(w->State);
    w->Recording = true;
  }
}
EMSCRIPTEN_KEEPALIVE void bw_pause() {
  if (Session* w = Current(); w && w->Recording) {
    PauseRecording(w->State);
    w->Recording = false;
  }
}
EMSCRIPTEN_KEEPALIVE void bw_bright(int position) {
  if (Session* w = Current()) BrightChange(w->State, w->Bright = position, w->Contr);
}
EMSCRIPTEN_KEEPALIVE void bw_contr(int position) {
  if (Session* w = Current()) BrightChange(w->State, w->Bright, w->Contr = position);
}
EMSCRIPTEN_KEEPALIVE void bw_cth(int position) {
  if (Session* w = Current()) w->Cth = position;
}

// Bytes of the record under way: a video's last picture is shown once more
// while this is not 0, so that its movie ends on a whole record.
EMSCRIPTEN_KEEPALIVE int bw_pending_bytes() {
  Session* w = Current();
  return w ? w->State.Writer.PendingBytes : 0;
}

// Stop: the unfinished pair is cut and the file closed. 0 with a movie in
// the file; 1 when pictures were recorded that made no whole record (the
// file is removed), with bw_message.
EMSCRIPTEN_KEEPALIVE int bw_end() {
  Session* w = Current();
  if (!w) return 1;
  EncoderState& s = w->State;
  int result = 0;
  w->Message.clear();
  if (s.RecordedTickCount > 0 && s.Writer.RecordCount == 0) {
    w->Message = std::string("the movie holds no whole record: a record takes two pictures") +
                 (s.RecordedTickCount == 1 ? ", and only one was recorded" : "") +
                 "; no movie was written";
    result = 1;
  }
  EndMovie(s, w->View);
  if (result != 0) std::remove(kMoviePath);
  w->Open = false;
  return result;
}

EMSCRIPTEN_KEEPALIVE const char* bw_message() { return session ? session->Message.c_str() : ""; }

// The status text as the window last showed it ("N frames, K kbytes").
EMSCRIPTEN_KEEPALIVE const char* bw_status() { return session ? session->View.last.c_str() : ""; }

// Frames recorded and bytes of records made, for the page's own counts.
EMSCRIPTEN_KEEPALIVE double bw_frames() { return session ? session->State.RecordedTickCount : 0; }
EMSCRIPTEN_KEEPALIVE double bw_bytes() {
  return session ? static_cast<double>(RecordBytesMade(session->State.Writer)) : 0;
}
EMSCRIPTEN_KEEPALIVE int bw_outgrows_memory_card() {
  return session && OutgrowsMemoryCard(session->State.Writer) ? 1 : 0;
}

// The preview, W by H pixels of three equal bytes, and the rectangle the
// current pair writes: left, top, width, height.
EMSCRIPTEN_KEEPALIVE const uint8_t* bw_preview() {
  return session ? session->State.PreviewImage : nullptr;
}
EMSCRIPTEN_KEEPALIVE int bw_change_rect(int which) {
  if (!session) return 0;
  const Rect& r = session->State.ChangeRect;
  const int32_t values[4] = {r.Left, r.Top, r.Width, r.Height};
  return which >= 0 && which < 4 ? values[which] : 0;
}

// How a video picture of this shape fills a grab of gridWidth by gridHeight:
// fit 0 pad, 1 crop, 2 stretch. bw_plan then gives the plan's numbers.
EMSCRIPTEN_KEEPALIVE void bw_plan_fit(int width, int height, int aspectNum, int aspectDen,
                                      int quarterTurns, int gridWidth, int gridHeight, int fit) {
  PictureShape shape;
  shape.Width = width, shape.Height = height;
  shape.AspectNum = aspectNum, shape.AspectDen = aspectDen;
  shape.QuarterTurns = quarterTurns;
  plan = PlanFit(shape, gridWidth, gridHeight, static_cast<FitMode>(fit));
}

// 0..3 the source rectangle, 4..5 the scaled size, 6..9 the target rectangle.
EMSCRIPTEN_KEEPALIVE int bw_plan(int which) {
  const int values[10] = {plan.Source.Left,   plan.Source.Top,  plan.Source.Width,
                          plan.Source.Height, plan.ScaledWidth, plan.ScaledHeight,
                          plan.Target.Left,   plan.Target.Top,  plan.Target.Width,
                          plan.Target.Height};
  return which >= 0 && which < 10 ? values[which] : 0;
}

// Counterclockwise quarter turns for a rotation in degrees.
EMSCRIPTEN_KEEPALIVE int bw_quarter_turns(double counterclockwiseDegrees) {
  return QuarterTurnsOf(counterclockwiseDegrees);
}

// The grab from the scaled picture of the last plan (ScaledWidth by
// ScaledHeight pixels of red, green, blue, alpha), turned and placed, black
// around it.
EMSCRIPTEN_KEEPALIVE void bw_place_rgba(const uint8_t* rgba, int quarterTurns, int gridWidth,
                                        int gridHeight) {
  static uint8_t scaled[kCaptureBufferSize];
  const int count = plan.ScaledWidth * plan.ScaledHeight;
  if (count * 3 > kCaptureBufferSize) return;
  for (int i = 0; i < count; ++i) {
    scaled[3 * i] = rgba[4 * i + 2];
    scaled[3 * i + 1] = rgba[4 * i + 1];
    scaled[3 * i + 2] = rgba[4 * i];
  }
  PlacePicture(scaled, plan.ScaledWidth * 3, plan, quarterTurns, bw_grab_buffer(), gridWidth,
               gridHeight);
}

}  // extern "C"
