// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/input_file.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brisklet {

namespace {

// How often a wait for a pipe's writer asks whether to stop.
constexpr int kStopAskedMilliseconds = 20;

}  // namespace

int OpenInputFile(const std::string& path, struct stat& info, std::string& error,
                  const std::string& what) {
  // A pipe is waited on until some program opens it for writing, as cat does.
  const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0 || ::fstat(handle, &info) != 0) {
    error = "cannot open " + what + path + ": " + std::strerror(errno);
    if (handle >= 0) ::close(handle);
    return -1;
  }
  if (S_ISDIR(info.st_mode)) {
    error = "cannot read " + what + path + ": it is a folder";
    ::close(handle);
    return -1;
  }
  return handle;
}

int OpenPipeWithoutBlocking(const std::string& path, const StopQuery& stopAsked,
                            std::string& error) {
  const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return -1;
  }
  // Before its writer comes, a pipe opened so reads as ended: wait for the
  // writer's first bytes, or for its end if it says nothing.
  pollfd writer{handle, POLLIN, 0};
  for (;;) {
    if (stopAsked && stopAsked()) {
      error = "stopped while waiting for a program to write into " + path;
      break;
    }
    const int ready = ::poll(&writer, 1, kStopAskedMilliseconds);
    if (ready > 0) return handle;
    if (ready < 0 && errno != EINTR) {
      error = "cannot read " + path + ": " + std::strerror(errno);
      break;
    }
  }
  ::close(handle);
  return -1;
}

HandleCloser::~HandleCloser() {
  if (Handle >= 0) ::close(Handle);
}

}  // namespace brisklet
