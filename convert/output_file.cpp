#include "convert/output_file.h"

#include <sys/stat.h>

namespace brisklet {

Result<> CheckOutputIsAFile(const std::string& output) {
  struct stat existing;
  if (::stat(output.c_str(), &existing) != 0) return {};
  if (S_ISDIR(existing.st_mode))
    return Failure{"cannot write the movie to " + output + ": it is a folder"};
  if (S_ISFIFO(existing.st_mode) || S_ISSOCK(existing.st_mode))
    return Failure{"cannot write the movie to " + output + ": it is a pipe, not a file"};
  return {};
}

}  // namespace brisklet
