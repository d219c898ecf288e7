// SPDX-License-Identifier: GPL-3.0-or-later
// Every desktop test program runs its tests on a desktop of its own (sway in
// wayland_rig.h, GNOME in gnome_rig.h; StartTestDesktop says which), with
// the forms the program makes at start-up, on XWayland.
#include "desktop_test_main.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "shell/startup.h"
#include "shell_test_support.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  std::string problem;
  auto desktop = brisklet::test::StartTestDesktop(problem);
  if (!desktop) {
    std::fprintf(stderr, "The desktop did not start: %s\n", problem.c_str());
    return 1;
  }
  desktop->Enter();
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("QT_SCALE_FACTOR");
  problem = brisklet::PrepareWindowSystem();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s%s\n", problem.c_str(), desktop->Logs().c_str());
    return 1;
  }
  const int result = brisklet::test::RunAllTestsWithTheForms(argc, argv);
  if (result != 0) std::fprintf(stderr, "The desktop's logs:%s\n", desktop->Logs().c_str());
  return result;
}
