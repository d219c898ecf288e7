// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/mvi_commands.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/brisklet-mvi/mvi_check.h"

namespace brisklet {

// Picks the path a movie is read from and tells the troubles of reading it on standard error.
// ReportReadFault explains a file that cannot be opened by the system's error and leaves other
// faults to DescribeFault, sending a cut-off ending through Warn when the good records are shown.
// The messages name cl.File as typed, so the standard input appears as "-" and not as the path
// that MoviePath gives.
std::string MoviePath(const CommandLine& cl) { return cl.File == "-" ? "/dev/stdin" : cl.File; }

void Warn(const CommandLine& cl, const std::string& warning) {
  std::fprintf(stderr, "%s: warning: %s\n", cl.File.c_str(), warning.c_str());
}

bool ReportReadFault(const CommandLine& cl, const ReadResult& fault, const MovieHeaderInfo& header,
                     const ByteWindow& bytes, int64_t fileSize, int64_t goodRecords,
                     bool showsGoodRecords) {
  if (fault.Error == ReadError::CannotOpen) {
    const char* reason =
        fault.SystemError == EISDIR ? "it is a folder" : std::strerror(fault.SystemError);
    std::fprintf(stderr, "brisklet-mvi: %s: cannot read: %s\n", cl.File.c_str(), reason);
    return false;
  }
  const std::string text = DescribeFault(fault, header, bytes, fileSize);
  // Both conditions are needed: where the good records are not shown, the same cut-off ending is
  // printed as a plain fault and the result is false.
  if (showsGoodRecords && EndsInsideARecord(fault)) {
    Warn(cl, DescribeEndInsideARecord(text, goodRecords));
    return true;
  }
  std::fprintf(stderr, "%s: %s\n", cl.File.c_str(), text.c_str());
  return false;
}

}  // namespace brisklet
