// SPDX-License-Identifier: GPL-3.0-or-later
// Opening what a conversion reads: frames, a video through a pipe, an events file.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>

#include "util/result.h"

namespace brisklet {

// Asked, from any thread, while a read waits for its input: true ends the wait.
using StopQuery = std::function<bool()>;

// A file opened for reading, and what fstat says of it.
struct OpenedFile {
  int Handle = -1;  // the caller's to close
  struct stat Info {};
};

// Opens path for reading, a pipe once a program opens it for writing, and
// refuses a folder. A failure is one line that names what (such as
// "events file ") and path.
Result<OpenedFile> OpenInputFile(const std::string& path, const std::string& what = "");

// Opens the pipe at path for reading once a program has opened it for
// writing and has written to it or closed it, as OpenInputFile does, but
// without blocking: meanwhile stopAsked (if set) is asked a few times a
// second, and true gives up the wait. The handle stays non-blocking, so that
// FFmpeg, which tries again while the pipe is empty, asks its interrupt
// callback in between. Returns the handle, the caller's to close, or a
// one-line failure.
Result<int> OpenPipeWithoutBlocking(const std::string& path, const StopQuery& stopAsked);

// Closes a handle when it goes out of scope.
struct HandleCloser {
  int Handle = -1;
  ~HandleCloser();
};

}  // namespace brisklet
