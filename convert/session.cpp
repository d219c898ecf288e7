// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/session.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

SessionProgress ProgressAfter(const EncoderState& s, int64_t ticks, int64_t expectedTicks) {
  SessionProgress report;
  report.Ticks = ticks;
  report.ExpectedTicks = expectedTicks;
  report.Frames = s.RecordedTickCount;
  report.BytesWritten = s.Writer.BytesWritten;
  report.OutgrowsMemoryCard = OutgrowsMemoryCard(s.Writer);
  return report;
}

namespace {

// A session under way: the movie being made and what the window's controls hold.
struct RunningSession {
  RunningSession(const ConvertSettings& settings, FrameInput& input, SessionControl& control,
                 Presentation& view)
      : Settings(settings), Input(input), Control(control), Keeper(view) {}
  const ConvertSettings& Settings;
  FrameInput& Input;
  SessionControl& Control;
  StatusKeeper Keeper;
  std::unique_ptr<EncoderState> State =
      std::make_unique<EncoderState>();  // far too large for the stack (encoder_state.h)
  Controls Knobs;
  SessionControl::Changes Changes;
  std::vector<SessionEvent>::const_iterator NextEvent;
  SessionResult Outcome;
  bool StoppedInGrab = false;  // Stop ended a read that waited for the input
};

SessionResult Failed(SessionFault fault, std::string problem) {
  SessionResult result;
  result.Fault = fault;
  result.Problem = std::move(problem);
  return result;
}

// Checks the output and the input, makes the file with its header, and
// begins the movie: New, and Record unless the settings start paused.
// Gives the result of a session that never began if any step fails.
SessionResult CreateSession(RunningSession& run) {
  const ConvertSettings& settings = run.Settings;
  if (const Result<> allowed = OutputAllowed(settings); !allowed)
    return Failed(SessionFault::OutputRefused, allowed.Error());
  // Before the file is made, so that an input with nothing in it, or one
  // that cannot be read, leaves no movie behind.
  if (!run.Input.Probe()) return Failed(SessionFault::InputFailed, run.Input.Problem());

  EncoderState& s = *run.State;
  const MovieParams& p = settings.Params;
  // Without Overwrite, a file that another program made since the check is refused as it is.
  const CreateMode mode = settings.Overwrite ? CreateMode::Replace : CreateMode::Exclusive;
  if (CreateMovieFile(s.Writer, settings.Output.c_str(), mode) != MovieStatus::Ok) {
    if (mode == CreateMode::Exclusive && s.Writer.LastError == EEXIST)
      return Failed(SessionFault::OutputRefused, settings.Output + " exists; -y overwrites it");
    return Failed(SessionFault::CannotCreateFile,
                  DescribeMovieStatus(s.Writer, MovieStatus::CannotCreateFile, settings.Output));
  }
  // The name was looked at before; what was opened is what the movie goes to.
  if (Result<> file = CheckOpenedOutputIsAFile(s.Writer.Handle, settings.Output); !file) {
    CloseMovieFile(s.Writer);
    return Failed(SessionFault::OutputRefused, file.Error());
  }
  if (const MovieStatus header = WriteMovieHeader(s.Writer, p.W, p.H, p.FrameDelayCode);
      header != MovieStatus::Ok) {
    std::string problem = DescribeMovieStatus(s.Writer, header, settings.Output);
    DiscardMovieFile(s.Writer, settings.Output.c_str());
    return Failed(SessionFault::CannotWriteFile, std::move(problem));
  }

  Controls& knobs = run.Knobs;
  knobs.Cth = settings.Compression;
  if (settings.Brightness || settings.Contrast) {
    knobs.Bright = settings.Brightness.value_or(512);
    knobs.Contr = settings.Contrast.value_or(512);
    BrightChange(s, knobs.Bright, knobs.Contr);
  }
  BeginMovie(s, p);
  if (!settings.Paused) {
    StartRecording(s);
    knobs.Recording = true;
  }
  run.NextEvent = settings.Events.begin();
  return {};
}

// One tick: the scripted events and the control's changes, a wait while
// paused, then one picture. Returns false once the session has ended.
bool TickSession(RunningSession& run, int64_t tick) {
  const ConvertSettings& settings = run.Settings;
  EncoderState& s = *run.State;
  SessionResult& result = run.Outcome;
  for (; run.NextEvent != settings.Events.end() && run.NextEvent->Tick == tick; ++run.NextEvent)
    Script(*run.NextEvent, run.Control);
  run.Control.Take(run.Changes);
  if (!Apply(run.Changes, s, run.Knobs)) {
    result.Stopped = true;
    return false;
  }
  // Paused, the window's conversion waits once its pair is whole: a pair
  // already latched is still written whole, then nothing is read or written.
  while (!run.Knobs.Recording && run.Control.WaitsWhilePaused() && s.Phase == 1) {
    run.Control.WaitForRecordOrStop();
    run.Control.Take(run.Changes);
    if (!Apply(run.Changes, s, run.Knobs)) break;
  }
  if (run.Changes.Stop) {
    result.Stopped = true;
    return false;
  }
  TickStatus status = FrameTick(s, run.Knobs.Cth, run.Input, run.Keeper);
  if ((status == TickStatus::InputEnded || status == TickStatus::CannotGrab) &&
      run.Control.StopRequested()) {
    // Stop ended a read that waited for the input (a pipe's writer gone
    // quiet): the user's end, as between two ticks, and no fault of the input.
    result.Stopped = run.StoppedInGrab = true;
    return false;
  }
  if (status == TickStatus::InputEnded && !settings.Raw && s.Writer.PendingBytes > 0) {
    LastPictureAgain again;
    status = FrameTick(s, run.Knobs.Cth, again, run.Keeper);
    if (status == TickStatus::Ok) status = TickStatus::InputEnded;
  }
  if (status == TickStatus::InputEnded) return false;
  if (status == TickStatus::CannotGrab) {
    result.Fault = SessionFault::InputFailed;
    result.Problem = run.Input.Problem();
    return false;
  }
  ++result.Ticks;
  if (status == TickStatus::CannotWriteFile) {
    result.Fault = SessionFault::CannotWriteFile;
    result.Problem = DescribeMovieStatus(s.Writer, s.Writer.Fault, settings.Output) +
                     "; it keeps the records before the failure";
    return false;
  }
  if (status == TickStatus::MovieFull) {
    result.Fault = SessionFault::MovieFull;
    result.Problem = DescribeMovieStatus(s.Writer, MovieStatus::MovieFull, settings.Output) +
                     "; it keeps every record before that";
    return false;
  }
  return true;
}

// Stop: a movie without a whole record is removed, a half record left at
// the end is remarked on, and the movie is ended with its last status.
SessionResult FinishSession(RunningSession& run) {
  EncoderState& s = *run.State;
  SessionResult& result = run.Outcome;
  if (result.Ok() && !run.StoppedInGrab)
    result.Problem = run.Input.Problem();  // a remark such as skipped packets
  const int64_t pictures = result.Ticks;
  const bool halfRecord = s.Writer.PendingBytes > 0;
  if (s.RecordedTickCount > 0 && s.Writer.RecordCount == 0) {
    // Recorded, and nothing to show for it: not a movie.
    if (result.Ok()) {
      result.Fault = SessionFault::NoWholeRecord;
      result.Problem = std::string("the movie holds no whole record: a record takes two pictures") +
                       (s.RecordedTickCount == 1 ? ", and only one was recorded" : "") +
                       "; no movie was written";
    } else {
      AddLine(result.Problem, "the movie holds no whole record; no movie was written");
    }
    DiscardMovieFile(s.Writer, run.Settings.Output.c_str());
  } else if (halfRecord && !result.Stopped) {  // a Stop cuts its pair as the window does
    AddLine(result.Problem, "picture " + std::to_string(pictures) +
                                " made only half a record (a record takes two pictures): the "
                                "movie ends before it");
  }
  EndMovie(s, run.Keeper);  // Stop: the unfinished pair is cut, the status shown, the file closed
  result.Status = run.Keeper.last;
  result.Records = static_cast<int64_t>(s.Writer.RecordCount);
  return result;
}

}  // namespace

SessionResult RunSession(const ConvertSettings& settings, FrameInput& input,
                         SessionControl& control, Presentation& view,
                         const ProgressCallback& progress) {
  RunningSession run(settings, input, control, view);
  if (SessionResult refused = CreateSession(run); !refused.Ok()) return refused;
  const int64_t expectedTicks = input.ExpectedTicks();
  for (int64_t tick = 0; TickSession(run, tick); ++tick)
    if (progress) progress(ProgressAfter(*run.State, run.Outcome.Ticks, expectedTicks));
  return FinishSession(run);
}

}  // namespace brisklet
