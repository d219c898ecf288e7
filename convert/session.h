// SPDX-License-Identifier: GPL-3.0-or-later
// One conversion: New, Record unless paused, a tick per picture of the
// input, Stop. The command line runs it on its main thread; the window runs
// it on a worker thread and drives it through a SessionControl.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "convert/frame_input.h"
#include "convert/session_control.h"
#include "convert/settings.h"
#include "encoder/encoder_state.h"

namespace brisklet {

// How far a session has come, after each tick.
struct SessionProgress {
  int64_t Ticks = 0;                // ticks converted so far
  int64_t ExpectedTicks = -1;       // of the whole input, -1 if it cannot tell
  int64_t Frames = 0;               // the status text's frames: ticks that saw recording requested
  int64_t BytesWritten = 0;         // of frame records, after the header
  bool OutgrowsMemoryCard = false;  // the movie no longer fits on the phone's memory card
};

// Called after every tick, on the thread that runs the session.
using ProgressCallback = std::function<void(const SessionProgress& progress)>;

// What the progress says after ticks ticks of the movie that s is making.
SessionProgress ProgressAfter(const EncoderState& s, int64_t ticks, int64_t expectedTicks);

enum class SessionFault {
  None,
  OutputRefused,     // Output may not be made (it exists without Overwrite, is the input...)
  InputFailed,       // no picture at all, or the input failed part way
  CannotCreateFile,  // the movie file could not be made
  CannotWriteFile,   // a write failed; the file keeps the records before the failure
  MovieFull,         // the movie reached the most that a reader takes; it keeps its records
  NoWholeRecord,     // pictures were recorded but made no whole record: no movie is left
};

struct SessionResult {
  SessionFault Fault = SessionFault::None;
  bool Stopped = false;  // Stop ended it before its input did
  std::string Status;    // "N frames, K kbytes", as at Stop; empty if no movie was begun
  std::string Problem;   // one line naming the fault, or remarks (skipped packets, a cut
                         // half record), one a line; or empty
  int64_t Ticks = 0;     // ticks converted
  int64_t Records = 0;   // whole records the movie keeps
  bool Ok() const { return Fault == SessionFault::None; }
};

// Makes settings.Output from the pictures of input, scripted by
// settings.Events and driven by control, and returns when the input has
// ended, Stop was pressed, a write failed or the movie is full. Probes the
// input before the file is made: an input without pictures leaves no movie
// behind. Without settings.Overwrite the file is created only if none is
// there, also one that appeared after the check. A video's movie ends on a
// whole record (its last picture is shown for one more tick); raw frames keep
// a tick each, and a half record left at the end is cut, with a remark.
// Pictures recorded that make no whole record leave no movie behind.
// A grab that ends or fails once Stop was pressed (an input that gives up a
// wait for its pipe when asked) is a Stop, with nothing said of the input.
//
// Everything runs on the calling thread: view.DrawPreview at every tick,
// view.ShowStatus at every 16th tick and at Stop, and progress after every
// tick. A window copies what it shows under its own lock and hands it to its
// GUI thread; it must not block the session for long.
SessionResult RunSession(const ConvertSettings& settings, FrameInput& input,
                         SessionControl& control, Presentation& view,
                         const ProgressCallback& progress = nullptr);

}  // namespace brisklet
