#include "convert/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "convert/movie_buttons.h"
#include "convert/output_file.h"
#include "encoder/encoder.h"
#include "util/result.h"
#include "util/same_file.h"

namespace brisklet {

namespace {

// Passes the preview and the status on, and keeps the last status for the result.
class StatusKeeper final : public Presentation {
 public:
  explicit StatusKeeper(Presentation& view) : view_(view) {}
  void DrawPreview(const EncoderState& s) override { view_.DrawPreview(s); }
  void ShowStatus(const char* text) override {
    last = text;
    view_.ShowStatus(text);
  }
  std::string last;

 private:
  Presentation& view_;
};

// What the main window's buttons and bars would hold during the session.
struct Controls {
  int32_t Bright = 512, Contr = 512, Cth = 0;
  bool Recording = false;
};

// An events file presses and moves through the same control as the window.
void Script(const SessionEvent& e, SessionControl& control) {
  switch (e.Action) {
    case EventAction::Record:
      control.Record();
      break;
    case EventAction::Pause:
      control.Pause();
      break;
    case EventAction::Stop:
      control.Stop();
      break;
    case EventAction::Bright:
      control.MoveBright(e.Value);
      break;
    case EventAction::Contr:
      control.MoveContr(e.Value);
      break;
    case EventAction::Cth:
      control.MoveCth(e.Value);
      break;
  }
}

// Applies what the control took in, in order. A Record or Pause that the
// window would not offer does nothing. Returns false once Stop is pressed.
bool Apply(const SessionControl::Changes& changes, EncoderState& s, Controls& c) {
  if (changes.Stop) return false;
  for (const SessionControl::Press press : changes.Presses) {
    const MovieButtons offered =
        ButtonsOf(c.Recording ? WindowState::Converting : WindowState::ConvertingPaused);
    if (press == SessionControl::Press::Record && offered.RecOffered()) {
      StartRecording(s);
      c.Recording = true;
    }
    if (press == SessionControl::Press::Pause && offered.PauseOffered()) {
      PauseRecording(s);
      c.Recording = false;
    }
  }
  if (changes.BrightMoved) c.Bright = changes.Bright;
  if (changes.ContrMoved) c.Contr = changes.Contr;
  if (changes.BrightMoved || changes.ContrMoved) BrightChange(s, c.Bright, c.Contr);
  if (changes.CthMoved) c.Cth = changes.Cth;
  return true;
}

// Why the output cannot be made, or empty: nothing that is already there is
// lost without Overwrite, no input is overwritten by the movie, and the movie
// goes to a file, where a failed write can be cut back to its last whole record.
Result<> OutputAllowed(const ConvertSettings& settings) {
  const std::string& out = settings.Output;
  struct stat existing;
  if (::stat(out.c_str(), &existing) != 0) return {};
  if (Result<> file = CheckOutputIsAFile(out); !file) return file;
  if (SameFile(out, settings.Input))
    return Failure{out + " is the input; the movie needs a file of its own"};
  if (!settings.EventsFile.empty() && SameFile(out, settings.EventsFile))
    return Failure{out + " is the events file; the movie needs a file of its own"};
  if (!settings.Overwrite) return Failure{out + " exists; -y overwrites it"};
  return {};
}

// Gives the picture already in CaptureBuffer once more: a video's last
// picture shown for one more tick, to finish its record.
class LastPictureAgain final : public FrameSource {
 public:
  GrabResult Grab(const MovieParams&, uint8_t*) override { return GrabResult::Picture; }
};

void AddLine(std::string& text, const std::string& line) {
  if (line.empty()) return;
  if (!text.empty()) text += '\n';
  text += line;
}

}  // namespace

SessionResult RunSession(const ConvertSettings& settings, FrameInput& input,
                         SessionControl& control, Presentation& view,
                         const ProgressCallback& progress) {
  SessionResult result;
  auto fail = [&](SessionFault fault, std::string problem) {
    result.Fault = fault;
    result.Problem = std::move(problem);
    return result;
  };
  if (const Result<> allowed = OutputAllowed(settings); !allowed)
    return fail(SessionFault::OutputRefused, allowed.Error());
  // Before the file is made, so that an input with nothing in it, or one
  // that cannot be read, leaves no movie behind.
  if (!input.Probe()) return fail(SessionFault::InputFailed, input.Problem());

  auto s = std::make_unique<EncoderState>();  // about 284 KB: not for the stack
  const MovieParams& p = settings.Params;
  // Without Overwrite, a file that another program made since the check is refused as it is.
  const CreateMode mode = settings.Overwrite ? CreateMode::Replace : CreateMode::Exclusive;
  if (CreateMovieFile(s->Writer, settings.Output.c_str(), mode) != MovieStatus::Ok) {
    if (mode == CreateMode::Exclusive && s->Writer.LastError == EEXIST)
      return fail(SessionFault::OutputRefused, settings.Output + " exists; -y overwrites it");
    return fail(SessionFault::CannotCreateFile,
                DescribeMovieStatus(s->Writer, MovieStatus::CannotCreateFile, settings.Output));
  }
  if (const MovieStatus header = WriteMovieHeader(s->Writer, p.W, p.H, p.FrameDelayCode);
      header != MovieStatus::Ok) {
    std::string problem = DescribeMovieStatus(s->Writer, header, settings.Output);
    DiscardMovieFile(s->Writer, settings.Output.c_str());
    return fail(SessionFault::CannotWriteFile, std::move(problem));
  }

  Controls controls;
  controls.Cth = settings.Compression;
  if (settings.Brightness || settings.Contrast) {
    controls.Bright = settings.Brightness.value_or(512);
    controls.Contr = settings.Contrast.value_or(512);
    BrightChange(*s, controls.Bright, controls.Contr);
  }
  BeginMovie(*s, p);
  if (!settings.Paused) {
    StartRecording(*s);
    controls.Recording = true;
  }

  StatusKeeper keeper(view);
  SessionControl::Changes changes;
  SessionProgress report;
  report.ExpectedTicks = input.ExpectedTicks();
  auto next = settings.Events.begin();
  for (int64_t tick = 0;; ++tick) {
    for (; next != settings.Events.end() && next->Tick == tick; ++next) Script(*next, control);
    control.Take(changes);
    if (!Apply(changes, *s, controls)) {
      result.Stopped = true;
      break;
    }
    // Paused, the window's conversion waits once its pair is whole: a pair
    // already latched is still written whole, then nothing is read or written.
    while (!controls.Recording && control.WaitsWhilePaused() && s->Phase == 1) {
      control.WaitForRecordOrStop();
      control.Take(changes);
      if (!Apply(changes, *s, controls)) break;
    }
    if (changes.Stop) {
      result.Stopped = true;
      break;
    }
    TickStatus status = FrameTick(*s, controls.Cth, input, keeper);
    if (status == TickStatus::InputEnded && !settings.Raw && s->Writer.PendingBytes > 0) {
      LastPictureAgain again;
      status = FrameTick(*s, controls.Cth, again, keeper);
      if (status == TickStatus::Ok) status = TickStatus::InputEnded;
    }
    if (status == TickStatus::InputEnded) break;
    if (status == TickStatus::CannotGrab) {
      result.Fault = SessionFault::InputFailed;
      result.Problem = input.Problem();
      break;
    }
    ++result.Ticks;
    if (status == TickStatus::CannotWriteFile) {
      result.Fault = SessionFault::CannotWriteFile;
      result.Problem = DescribeMovieStatus(s->Writer, s->Writer.Fault, settings.Output) +
                       "; it keeps the records before the failure";
      break;
    }
    if (status == TickStatus::MovieFull) {
      result.Fault = SessionFault::MovieFull;
      result.Problem = DescribeMovieStatus(s->Writer, MovieStatus::MovieFull, settings.Output) +
                       "; it keeps every record before that";
      break;
    }
    if (progress) {
      report.Ticks = result.Ticks;
      report.Frames = s->RecordedTickCount;
      report.BytesWritten = s->Writer.BytesWritten;
      report.OutgrowsMemoryCard = OutgrowsMemoryCard(s->Writer);
      progress(report);
    }
  }
  if (result.Ok()) result.Problem = input.Problem();  // a remark such as skipped packets
  const int64_t pictures = result.Ticks;
  const bool halfRecord = s->Writer.PendingBytes > 0;
  if (s->RecordedTickCount > 0 && s->Writer.RecordCount == 0) {
    // Recorded, and nothing to show for it: not a movie.
    if (result.Ok()) {
      result.Fault = SessionFault::NoWholeRecord;
      result.Problem = std::string("the movie holds no whole record: a record takes two pictures") +
                       (s->RecordedTickCount == 1 ? ", and only one was recorded" : "") +
                       "; no movie was written";
    } else {
      AddLine(result.Problem, "the movie holds no whole record; no movie was written");
    }
    DiscardMovieFile(s->Writer, settings.Output.c_str());
  } else if (halfRecord && !result.Stopped) {  // a Stop cuts its pair as the window does
    AddLine(result.Problem, "picture " + std::to_string(pictures) +
                                " made only half a record (a record takes two pictures): the "
                                "movie ends before it");
  }
  EndMovie(*s, keeper);  // Stop: the unfinished pair is cut, the status shown, the file closed
  result.Status = keeper.last;
  return result;
}

}  // namespace brisklet
