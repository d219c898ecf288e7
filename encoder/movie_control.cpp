// SPDX-License-Identifier: GPL-3.0-or-later
// New, Record, Pause and Stop, as the encoder sees them.
#include <cstring>

#include "encoder/encoder.h"

namespace brisklet {

void BeginMovie(EncoderState& s, const MovieParams& params) {
  s.Params = params;
  s.Phase = 1;  // the first tick toggles it to 0, the start of a pair
  s.PairCount = 0;
  s.RecordedTickCount = 0;
  s.FileTickCount = 0;
  s.Writer.BytesWritten = 0;
  s.Writer.RecordCount = 0;
  s.Writer.PendingBytes = 0;
  // Without this, the last errors of an earlier Floyd-Steinberg movie would
  // stay added to every pixel of a "None" or "Ordered" one.
  std::memset(s.ShownPlane, 0, sizeof s.ShownPlane);
  std::memset(s.DiffusionErrorPlane, 0, sizeof s.DiffusionErrorPlane);
  std::memset(s.TemporalErrorPlane, 0, sizeof s.TemporalErrorPlane);
}

void StartRecording(EncoderState& s) {
  s.PairCount = 0;  // the next recorded pair carries the whole picture
  s.RecordRequested = true;
}

void PauseRecording(EncoderState& s) { s.RecordRequested = false; }

void EndMovie(EncoderState& s, Presentation& view) {
  s.RecordRequested = false;
  // A pair stopped after its first tick has its half record in the writer:
  // dropped, so that the file ends on a whole record.
  CutUnfinishedRecord(s.Writer);
  char text[kStatusTextSize];
  FormatStatusText(s, text);
  view.ShowStatus(text);
  CloseMovieFile(s.Writer);
}

}  // namespace brisklet
