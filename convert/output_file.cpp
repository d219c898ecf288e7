// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/output_file.h"

#include <sys/stat.h>

namespace brisklet {

namespace {

// Refuses folders, pipes and sockets as a movie's output, by name before the opening and by handle
// after it. Both checks pass their stat result to CheckKind, so their messages agree.
Result<> CheckKind(const struct stat& file, const std::string& output) {
  if (S_ISDIR(file.st_mode))
    return Failure{"cannot write the movie to " + output + ": it is a folder"};
  if (S_ISFIFO(file.st_mode) || S_ISSOCK(file.st_mode))
    return Failure{"cannot write the movie to " + output + ": it is a pipe, not a file"};
  return {};
}

}  // namespace

Result<> CheckOutputIsAFile(const std::string& output) {
  struct stat existing;
  // A stat that fails for whatever reason passes here, not only a missing name.
  if (::stat(output.c_str(), &existing) != 0) return {};
  return CheckKind(existing, output);
}

Result<> CheckOpenedOutputIsAFile(int handle, const std::string& output) {
  struct stat opened;
  if (::fstat(handle, &opened) != 0) return {};  // the writes will say what is wrong
  return CheckKind(opened, output);
}

}  // namespace brisklet
