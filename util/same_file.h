// SPDX-License-Identifier: GPL-3.0-or-later
// Whether two names are one file, so that a tool never writes over what it reads.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace brisklet {

// True when both name the same file (links followed); false when either does
// not exist. "-" stands for standard input.
inline bool SameFile(const std::string& a, const std::string& b) {
  auto statOf = [](const std::string& name, struct stat& info) {
    return name == "-" ? ::fstat(STDIN_FILENO, &info) == 0 : ::stat(name.c_str(), &info) == 0;
  };
  struct stat first, second;
  return statOf(a, first) && statOf(b, second) && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace brisklet
