// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-mvi info: what a movie holds, as text or JSON.
#include <cstdio>
#include <string>

#include "tools/brisklet-mvi/mvi_commands.h"
#include "tools/brisklet-mvi/mvi_info.h"

namespace brisklet {

// Folds each record into one summary as the walk reads it and prints only after the walk, so a
// movie refused on the way leaves nothing on standard output.
int RunInfo(const CommandLine& cl) {
  MovieStream stream;
  ReadResult r = OpenMovieStream(stream, MoviePath(cl));
  if (!r.ok()) {
    ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize, 0, false);
    return kBadMovie;
  }
  MovieSummary summary = StartSummary(stream.Header);
  r = WalkMovie(stream, [&](const FrameRecordView& record) {
    AddToSummary(summary, record);
    return true;
  });
  if (!r.ok()) {
    // True lets the run go on: the records summed before the fault are still shown, and the status
    // stays kDone.
    if (!ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize,
                         summary.Records, true)) {
      return kBadMovie;
    }
    summary.EndsInsideARecordAt = r.Offset;
  }
  // Taken after the walk, since the count grows as records are read.
  summary.Bytes = StreamBytesRead(stream);
  summary.BeingWritten = stream.BeingWritten;
  if (stream.BeingWritten) Warn(cl, kBeingWritten);
  const std::string text =
      cl.Json ? FormatInfoJson(cl.File, summary) : FormatInfoText(cl.File, summary);
  std::fputs(text.c_str(), stdout);
  return kDone;
}

}  // namespace brisklet
