// SPDX-License-Identifier: GPL-3.0-or-later
// Closed standard descriptors are opened on /dev/null, so that the next file
// opened is never standard input, output or error.
#include "util/standard_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace brisklet {
namespace {

// Whether handle is open on /dev/null.
bool IsDevNull(int handle) {
  struct stat open, null;
  return ::fstat(handle, &open) == 0 && ::stat("/dev/null", &null) == 0 && S_ISCHR(open.st_mode) &&
         open.st_rdev == null.st_rdev;
}

// In a child with the given descriptors closed: opens them, then a file. The
// exit status has a bit for each fault: 1 the call failed, 2 a closed one is
// not /dev/null, 4 an open one was changed, 8 the file got 0, 1 or 2.
int ExitStatusWithClosed(const std::vector<int>& closed) {
  const pid_t child = ::fork();
  if (child == 0) {
    // The open ones are a pipe, to tell them from /dev/null.
    int ends[2];
    if (::pipe(ends) != 0) ::_exit(64);
    for (int fd = 0; fd <= 2; ++fd) ::dup2(ends[0], fd);
    ::close(ends[0]);
    ::close(ends[1]);
    for (const int fd : closed) ::close(fd);
    int faults = OpenStandardDescriptors() ? 0 : 1;
    for (int fd = 0; fd <= 2; ++fd) {
      const bool wasClosed = std::find(closed.begin(), closed.end(), fd) != closed.end();
      if (wasClosed && !IsDevNull(fd)) faults |= 2;
      if (!wasClosed && IsDevNull(fd)) faults |= 4;
    }
    if (::open("/dev/zero", O_RDONLY) <= STDERR_FILENO) faults |= 8;
    ::_exit(faults);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StandardDescriptors, ClosedOnesAreOpenedOnDevNull) {
  const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {0, 2}, {1, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    SCOPED_TRACE(testing::PrintToString(closed));
    EXPECT_EQ(ExitStatusWithClosed(closed), 0);
  }
}

}  // namespace
}  // namespace brisklet
