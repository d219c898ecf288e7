// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a tool's run: what it printed must have reached standard output.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace brisklet {

// Output that did not reach standard output (a full disk behind it) turns a
// run that went well (status 0) into a failure (1), told as "PROGRAM: cannot
// write to standard output: REASON" with the reason of the write that failed.
// Any other status is returned as it is.
inline int FinishStandardOutput(const char* program, int status) {
  errno = 0;
  const bool failed = std::fflush(stdout) != 0 || std::ferror(stdout);
  const int why = errno;
  if (!failed || status != 0) return status;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", program,
               why != 0 ? std::strerror(why) : "the write failed");
  return 1;
}

}  // namespace brisklet
