// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-mvi check: every promise of the format, to the first fault.
#include <cstdio>

#include "tools/brisklet-mvi/mvi_check.h"
#include "tools/brisklet-mvi/mvi_commands.h"

namespace brisklet {

// Each record is checked as it is read, the first one also for what no
// single record shows; the movie is never held whole.
int RunCheck(const CommandLine& cl) {
  MovieStream stream;
  ReadResult r = OpenMovieStream(stream, MoviePath(cl));
  ReadResult validated;
  if (r.ok()) {
    r = WalkMovie(stream, [&](const FrameRecordView& record) {
      if (stream.Records == 1) validated = ValidateFirstRecord(stream.Header, record);
      if (!validated.ok()) {
        const ByteWindow prefix{record.Subframe[0] - kRectPrefixSize, kRectPrefixSize,
                                record.Offset};
        std::fprintf(stderr, "%s: %s\n", cl.File.c_str(),
                     DescribeFault(validated, stream.Header, prefix, stream.FileSize).c_str());
        return false;
      }
      if (record.Cut && !stream.BeingWritten) {
        Warn(cl, DescribeCutWarning(record.Offset, stream.Records - 1));
      }
      return true;
    });
  }
  if (!validated.ok()) return kBadMovie;
  // Faults in what the writer has put down so far are faults; an end inside
  // a record is only where it has got to.
  if (stream.BeingWritten && (r.ok() || EndsInsideARecord(r))) {
    std::fprintf(stderr,
                 "%s: the movie is still being written, so it is not checked to its end "
                 "(%lld records so far, no fault in them)\n",
                 cl.File.c_str(), static_cast<long long>(stream.Records));
    return kBadMovie;
  }
  if (!r.ok()) {
    ReportReadFault(cl, r, stream.Header, FaultWindow(stream), stream.FileSize, 0, false);
    return kBadMovie;
  }
  std::printf("%s: good movie, %d x %d, %lld records\n", cl.File.c_str(), stream.Header.Width,
              stream.Header.Height, static_cast<long long>(stream.Records));
  return kDone;
}

}  // namespace brisklet
