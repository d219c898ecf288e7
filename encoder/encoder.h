// SPDX-License-Identifier: GPL-3.0-or-later
// What the shell and the tools drive the encoder with: the buttons, the bars
// and the frame timer.
#pragma once

#include "encoder/encoder_state.h"

namespace brisklet {

// New: after CreateMovieFile and WriteMovieHeader, before the first tick.
void BeginMovie(EncoderState& s, const MovieParams& params);
// Record: the next pair is recorded, with the whole picture.
void StartRecording(EncoderState& s);
// Pause: a pair already latched is still written whole.
void PauseRecording(EncoderState& s);
// Stop, after the timer has stopped: drops an unfinished record (the file
// holds none of it), shows the final status and closes the file.
void EndMovie(EncoderState& s, Presentation& view);

// How a tick ended. A grab that gave no picture ends the tick before anything
// is counted or written: the movie stays as the last tick left it.
enum class TickStatus {
  Ok,
  CannotWriteFile,  // a record write failed: the file ends on its last whole record
  MovieFull,        // the next record would take the movie past what readers take
  InputEnded,       // the source has no more pictures
  CannotGrab,       // the source failed
  NoPicture,        // the source had no picture at this tick: the tick did not happen
};

// One timer tick; compressionLevel is the position of the Cth bar (0..128).
TickStatus FrameTick(EncoderState& s, int32_t compressionLevel, FrameSource& source,
                     Presentation& view);

// The Bright or Contr bar moved: both settings follow both positions (0..1024).
void BrightChange(EncoderState& s, int32_t brightPosition, int32_t contrPosition);

// "N frames, K kbytes" into out: recorded ticks, and kilobytes of the frame
// records made, with the first half of a pair under way.
constexpr int kStatusTextSize = 64;  // two 19-digit counts and the words
void FormatStatusText(const EncoderState& s, char (&out)[kStatusTextSize]);
// The same text of a count of frames and of bytes.
void FormatStatusText(int64_t frames, int64_t recordBytes, char (&out)[kStatusTextSize]);

}  // namespace brisklet
