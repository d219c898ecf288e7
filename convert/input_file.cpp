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

Result<OpenedFile> OpenInputFile(const std::string& path, const std::string& what) {
  // A pipe is waited on until some program opens it for writing, as cat does.
  OpenedFile file;
  file.Handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (file.Handle < 0 || ::fstat(file.Handle, &file.Info) != 0) {
    Failure failure{"cannot open " + what + path + ": " + std::strerror(errno)};
    if (file.Handle >= 0) ::close(file.Handle);
    return failure;
  }
  if (S_ISDIR(file.Info.st_mode)) {
    ::close(file.Handle);
    return Failure{"cannot read " + what + path + ": it is a folder"};
  }
  return file;
}

Result<int> OpenPipeWithoutBlocking(const std::string& path, const StopQuery& stopAsked) {
  const int handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (handle < 0) return Failure{"cannot open " + path + ": " + std::strerror(errno)};
  // Before its writer comes, a pipe opened so reads as ended: wait for the
  // writer's first bytes, or for its end if it says nothing.
  pollfd writer{handle, POLLIN, 0};
  Failure failure;
  for (;;) {
    if (stopAsked && stopAsked()) {
      failure.Message = "stopped while waiting for a program to write into " + path;
      break;
    }
    const int ready = ::poll(&writer, 1, kStopAskedMilliseconds);
    if (ready > 0) return handle;
    if (ready < 0 && errno != EINTR) {
      failure.Message = "cannot read " + path + ": " + std::strerror(errno);
      break;
    }
  }
  ::close(handle);
  return failure;
}

HandleCloser::~HandleCloser() {
  if (Handle >= 0) ::close(Handle);
}

}  // namespace brisklet
