// SPDX-License-Identifier: GPL-3.0-or-later
// Every window test runs against an X server of its own, with the forms the
// program makes at start-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "runtime_folder.h"
#include "shell/startup.h"
#include "shell_test_support.h"
#include "xvfb_server.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  std::string problem;
  auto server = brisklet::test::XvfbServer::Start(1280, 1024, problem,
                                                  brisklet::test::XvfbOptions::FromEnvironment());
  if (!server) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  const char* manager = std::getenv("BRISKLET_TEST_WM");
  if (manager && std::strcmp(manager, "openbox") == 0 && !server->StartWindowManager(problem)) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  const brisklet::test::RuntimeFolder runtime;
  unsetenv("QT_QPA_PLATFORM");
  // English, the program's source text, unless the test asks for a language:
  // the user's own locale must not change what the tests read.
  const char* language = std::getenv("BRISKLET_TEST_LANGUAGE");
  setenv("LC_ALL", language ? language : "C.UTF-8", 1);
  unsetenv("LANGUAGE");
  // The user's session bus stays out of the tests: a conversion that ends
  // while the window is not active would notify the user's desktop. A test
  // with a bus of its own says so.
  if (!std::getenv("BRISKLET_TEST_PRIVATE_BUS")) setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // BRISKLET_TEST_SCALE=2 runs the tests on a desktop scaled to 200%.
  if (const char* scale = std::getenv("BRISKLET_TEST_SCALE")) {
    setenv("QT_SCALE_FACTOR", scale, 1);
  } else {
    unsetenv("QT_SCALE_FACTOR");
  }
  problem = brisklet::PrepareWindowSystem();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  return brisklet::test::RunAllTestsWithTheForms(argc, argv);
}
