#include "convert/input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brisklet {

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

HandleCloser::~HandleCloser() {
  if (Handle >= 0) ::close(Handle);
}

}  // namespace brisklet
