// Opening what brisklet-convert reads (frames, a video, an events file) and
// telling whether two names are one file, so that no input can be overwritten
// by the movie.
#pragma once

#include <sys/stat.h>

#include <string>

namespace brisklet {

// Opens path for reading, a pipe once a program opens it for writing, and
// refuses a folder. Returns the
// handle, or -1 with a one-line message in error that names what (such as
// "events file ") and path.
int OpenInputFile(const std::string& path, struct stat& info, std::string& error,
                  const std::string& what = "");

// Whether both names are the same file; false when either does not exist.
// "-" stands for standard input.
bool SameFile(const std::string& a, const std::string& b);

// Closes a handle when it goes out of scope.
struct HandleCloser {
  int Handle = -1;
  ~HandleCloser();
};

}  // namespace brisklet
