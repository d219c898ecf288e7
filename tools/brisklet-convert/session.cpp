/*
 * Turns a stream of frames into a movie file by driving the encoder the way a recording window
 * would. RunSession creates the file, writes the header, sets the bars and starts recording; then
 * each tick applies the events due, reads one frame into CaptureBuffer and hands it to FrameTick.
 * ApplyEvent keeps Controls in step with the encoder, so later events and ticks see the present
 * settings. Once BeginMovie has run, the end of input, a stop event and a failure all leave the
 * loop by the same way, through EndMovie.
 */
#include "tools/brisklet-convert/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "encoder/encoder.h"

namespace brisklet {

namespace {

// The pictures are read into CaptureBuffer before each tick, so the grab itself has nothing to do.
class PrefilledSource final : public FrameSource {
 public:
  void Grab(const MovieParams&, uint8_t*) override {}
};

// Drops the previews and keeps a copy of the latest status text, which RunSession returns as the
// session's status after EndMovie.
class StatusKeeper final : public Presentation {
 public:
  void DrawPreview(const EncoderState&) override {}
  void ShowStatus(const char* text) override { last = text; }
  std::string last;
};

// What the main window's buttons and bars would hold during the session.
struct Controls {
  // Both bars are remembered because BrightChange takes them together: after "bright 600", "contr
  // 300" has to pass 600 and 300.
  int32_t Bright = 512, Contr = 512, Cth = 0;
  bool Recording = false;
  bool Stopped = false;
};

// A Record or Pause that the window would not offer (the button is hidden) does nothing.
void ApplyEvent(const SessionEvent& e, EncoderState& s, Controls& c) {
  switch (e.Action) {
    case EventAction::Record:
      if (!c.Recording) StartRecording(s);
      c.Recording = true;
      break;
    case EventAction::Pause:
      if (c.Recording) PauseRecording(s);
      c.Recording = false;
      break;
    case EventAction::Stop:
      // Only sets the flag. The loop in RunSession then skips the remaining events of this tick
      // and ends before reading another frame.
      c.Stopped = true;
      break;
    case EventAction::Bright:
      c.Bright = e.Value;
      BrightChange(s, c.Bright, c.Contr);
      break;
    case EventAction::Contr:
      c.Contr = e.Value;
      BrightChange(s, c.Bright, c.Contr);
      break;
    case EventAction::Cth:
      // No encoder call is needed: RunSession passes this value to FrameTick, starting with the
      // tick the event belongs to.
      c.Cth = e.Value;
      break;
  }
}

}  // namespace

SessionResult RunSession(const ConvertOptions& options, FrameInput& input,
                         const std::vector<SessionEvent>& events, const TickObserver& observer) {
  SessionResult result;
  // For failures before BeginMovie only. Later ones fill in result and break, so that EndMovie
  // still closes the movie.
  auto fail = [&](std::string problem) {
    result.Ok = false;
    result.Problem = std::move(problem);
    return result;
  };
  struct stat existing;
  // Whatever stat finds counts as existing, a directory too.
  if (!options.Overwrite && ::stat(options.Output.c_str(), &existing) == 0)
    return fail(options.Output + " exists; -y overwrites it");

  auto s = std::make_unique<EncoderState>();  // about 700 KB: not for the stack
  if (CreateMovieFile(s->Writer, options.Output.c_str()) != MovieStatus::Ok) {
    // A lock held by another writer shows up as EWOULDBLOCK, whose system text would not tell the
    // user that the file is in use.
    const bool locked = errno == EWOULDBLOCK;
    return fail(std::string(to_string(MovieStatus::CannotCreateFile)) + " " + options.Output +
                ": " + (locked ? "another movie is being written to it" : std::strerror(errno)));
  }
  const MovieParams& p = options.Params;
  if (WriteMovieHeader(s->Writer, p.W, p.H, p.FrameDelayCode) != MovieStatus::Ok) {
    // BeginMovie has not run yet, so the file is closed directly and not through EndMovie.
    CloseMovieFile(s->Writer);
    return fail(std::string(to_string(MovieStatus::CannotWriteFile)) + " " + options.Output);
  }

  Controls controls;
  controls.Cth = options.Compression;
  // A value of 0 counts as given. With --contrast 300 alone the call gets 512 and 300; with
  // neither option it is not made.
  if (options.Brightness || options.Contrast) {
    controls.Bright = options.Brightness.value_or(512);
    controls.Contr = options.Contrast.value_or(512);
    BrightChange(*s, controls.Bright, controls.Contr);
  }
  BeginMovie(*s, p);
  if (!options.Paused) {
    StartRecording(*s);
    controls.Recording = true;
  }

  PrefilledSource source;
  StatusKeeper view;
  // Starting with size_t keeps the whole product in that type. For 96 by 72 at zoom factor 2 it is
  // 192 * 144 * 3 = 82944 bytes.
  const size_t frameBytes = size_t(p.W) * p.ZoomFactor * p.H * p.ZoomFactor * 3;
  auto next = events.begin();
  for (int64_t tick = 0;; ++tick) {
    // Events must be sorted by tick: one whose tick has already passed would never match and would
    // hold back all after it. Events of the same tick run in their given order.
    for (; next != events.end() && next->Tick == tick && !controls.Stopped; ++next)
      ApplyEvent(*next, *s, controls);
    if (controls.Stopped) break;
    const FrameRead read = input.ReadFrame(s->CaptureBuffer, frameBytes);
    if (read == FrameRead::End) break;
    if (read == FrameRead::Error) {
      result.Ok = false;
      result.Problem = input.Problem();
      break;
    }
    if (FrameTick(*s, controls.Cth, source, view) != MovieStatus::Ok) {
      result.Ok = false;
      result.Problem = std::string(to_string(MovieStatus::CannotWriteFile)) + " " + options.Output +
                       "; it keeps the records before the failure";
      // The tick that failed is counted as well, but the observer is not told of it.
      ++result.Ticks;
      break;
    }
    ++result.Ticks;
    if (observer) observer(result.Ticks);
  }
  if (result.Ok) result.Problem = input.Problem();  // a remark such as skipped packets
  EndMovie(*s, view);  // Stop: the unfinished pair is cut, the status shown, the file closed
  result.Status = view.last;
  return result;
}

}  // namespace brisklet
