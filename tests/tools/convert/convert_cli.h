// SPDX-License-Identifier: GPL-3.0-or-later
// Running brisklet-convert from a test as a user would, with files named
// after the running test, since ctest runs the tests side by side.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brisklet::test {

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// TEST_TMP/Suite.Name followed by suffix.
inline std::string TestFile(const std::string& suffix) {
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "." + test->name();
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return std::string(TEST_TMP) + "/" + name + suffix;
}

struct RunResult {
  int status;       // the exit status, -1 if a signal ended it
  std::string err;  // what it wrote to standard error
};

// Runs the converter with args (a shell word list), standard error to a file
// unless the command line sends it elsewhere.
inline RunResult Convert(const std::string& args) {
  const std::string errFile = TestFile(".stderr");
  const std::string command = std::string(BRISKLET_CONVERT) + " " + args + " 2>" + errFile;
  const int raw = std::system(command.c_str());
  std::ifstream in(errFile);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, {std::istreambuf_iterator<char>(in), {}}};
}

}  // namespace brisklet::test
