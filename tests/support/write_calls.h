// SPDX-License-Identifier: GPL-3.0-or-later
// A count of the write calls the process makes, for the tests that each
// frame record reaches the file in one write.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace brisklet::test {

// The write system calls this process has made so far, from the kernel's
// accounting in /proc/self/io; -1 where the kernel does not keep it.
inline int64_t WriteCalls() {
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscw:") return value;
  }
  return -1;
}

}  // namespace brisklet::test
