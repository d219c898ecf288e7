// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input, output and error open before a program opens anything.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace brisklet {

// Opens /dev/null as each of descriptors 0, 1 and 2 that is closed. A program
// started with 2>&- would otherwise be given the first file it opens (a
// movie) as descriptor 2, and its messages would be written into it. False if
// /dev/null cannot be opened; the program should then stop before it opens
// anything.
inline bool OpenStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest closed descriptor is the one open() gives: this one.
    const int opened = ::open("/dev/null", O_RDWR);
    if (opened != fd) {
      if (opened >= 0) ::close(opened);
      return false;
    }
  }
  return true;
}

}  // namespace brisklet
