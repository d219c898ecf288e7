#include "convert/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "encoder/encoder.h"
#include "convert/input_file.h"

namespace brisklet {

namespace {

// The pictures are read into CaptureBuffer before each tick, so the grab itself has nothing to do.
class PrefilledSource final : public FrameSource {
 public:
  GrabResult Grab(const MovieParams&, uint8_t*) override { return GrabResult::Picture; }
};

class StatusKeeper final : public Presentation {
 public:
  void DrawPreview(const EncoderState&) override {}
  void ShowStatus(const char* text) override { last = text; }
  std::string last;
};

// What the main window's buttons and bars would hold during the session.
struct Controls {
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
      c.Cth = e.Value;
      break;
  }
}

// Why OUTPUT cannot be made, or empty: nothing that is already there is lost
// without -y, no input is overwritten by the movie, and the movie goes to a
// file, where a failed write can be cut back to its last whole record.
std::string OutputProblem(const ConvertOptions& options) {
  const std::string& out = options.Output;
  struct stat existing;
  if (::stat(out.c_str(), &existing) != 0) return {};
  if (S_ISDIR(existing.st_mode)) return "cannot write the movie to " + out + ": it is a folder";
  if (S_ISFIFO(existing.st_mode) || S_ISSOCK(existing.st_mode))
    return "cannot write the movie to " + out + ": it is a pipe, not a file";
  if (SameFile(out, options.Input)) return out + " is the input; the movie needs a file of its own";
  if (!options.EventsFile.empty() && SameFile(out, options.EventsFile))
    return out + " is the events file; the movie needs a file of its own";
  if (!options.Overwrite) return out + " exists; -y overwrites it";
  return {};
}

}  // namespace

SessionResult RunSession(const ConvertOptions& options, FrameInput& input,
                         const std::vector<SessionEvent>& events, const TickObserver& observer) {
  SessionResult result;
  auto fail = [&](std::string problem) {
    result.Ok = false;
    result.Problem = std::move(problem);
    return result;
  };
  if (std::string problem = OutputProblem(options); !problem.empty()) return fail(problem);

  auto s = std::make_unique<EncoderState>();  // about 700 KB: not for the stack
  const MovieParams& p = options.Params;
  const size_t frameBytes = CaptureBytes(p);
  // The first picture is read before the file is made, so that an input with
  // nothing in it, or one that cannot be read, leaves no movie behind.
  const FrameRead first = input.ReadFrame(s->CaptureBuffer, frameBytes);
  if (first == FrameRead::Error) return fail(input.Problem());
  if (first == FrameRead::End) return fail("the input holds no pictures");

  if (CreateMovieFile(s->Writer, options.Output.c_str()) != MovieStatus::Ok) {
    const bool locked = errno == EWOULDBLOCK;
    return fail(std::string(to_string(MovieStatus::CannotCreateFile)) + " " + options.Output +
                ": " + (locked ? "another movie is being written to it" : std::strerror(errno)));
  }
  if (WriteMovieHeader(s->Writer, p.W, p.H, p.FrameDelayCode) != MovieStatus::Ok) {
    CloseMovieFile(s->Writer);
    return fail(std::string(to_string(MovieStatus::CannotWriteFile)) + " " + options.Output);
  }

  Controls controls;
  controls.Cth = options.Compression;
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
  auto next = events.begin();
  for (int64_t tick = 0;; ++tick) {
    for (; next != events.end() && next->Tick == tick && !controls.Stopped; ++next)
      ApplyEvent(*next, *s, controls);
    if (controls.Stopped) break;
    const FrameRead read = tick == 0 ? first : input.ReadFrame(s->CaptureBuffer, frameBytes);
    if (read == FrameRead::End) break;
    if (read == FrameRead::Error) {
      result.Ok = false;
      result.Problem = input.Problem();
      break;
    }
    if (FrameTick(*s, controls.Cth, source, view) != TickStatus::Ok) {
      result.Ok = false;
      result.Problem = std::string(to_string(MovieStatus::CannotWriteFile)) + " " + options.Output +
                       "; it keeps the records before the failure";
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
