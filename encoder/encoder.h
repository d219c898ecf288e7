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
// Stop, after the timer has stopped: cuts an unfinished record, shows the
// final status and closes the file.
void EndMovie(EncoderState& s, Presentation& view);

// One timer tick; compressionLevel is the position of the Cth bar (0..128).
// Reports CannotWriteFile once a record write has failed (the file then ends
// on its last whole record).
MovieStatus FrameTick(EncoderState& s, int32_t compressionLevel, FrameSource& source,
                      Presentation& view);

// The Bright or Contr bar moved: both settings follow both positions (0..1024).
void BrightChange(EncoderState& s, int32_t brightPosition, int32_t contrPosition);

// "N frames, K kbytes" into out.
constexpr int kStatusTextSize = 48;
void FormatStatusText(const EncoderState& s, char (&out)[kStatusTextSize]);

}  // namespace brisklet
