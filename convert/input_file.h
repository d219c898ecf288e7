// Opening what a conversion reads: frames, a video through a pipe, an events file.
#pragma once

#include <sys/stat.h>

#include <string>

namespace brisklet {

// Opens path for reading, a pipe once a program opens it for writing, and
// refuses a folder. Returns the handle, or -1 with a one-line message in error that names what
// (such as "events file ") and path.
int OpenInputFile(const std::string& path, struct stat& info, std::string& error,
                  const std::string& what = "");

// Closes a handle when it goes out of scope.
struct HandleCloser {
  int Handle = -1;
  ~HandleCloser();
};

}  // namespace brisklet
