// SPDX-License-Identifier: GPL-3.0-or-later
// Every screen-cast test runs on a Wayland desktop of its own (see
// wayland_rig.h), with the forms the program makes at start-up, on
// XWayland. BRISKLET_RIG says which desktop: "full" (the default),
// "no-portal" or "refusing" (the portal's chooser picks nothing).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "shell/startup.h"
#include "shell_test_support.h"
#include "wayland_rig.h"

namespace brisklet::test {
WaylandRig* Rig = nullptr;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  brisklet::test::RigOptions options;
  const char* kind = std::getenv("BRISKLET_RIG");
  if (kind && std::strcmp(kind, "no-portal") == 0) options.Portal = false;
  if (kind && std::strcmp(kind, "refusing") == 0) options.RefuseCast = true;
  std::string problem;
  auto rig = brisklet::test::WaylandRig::Start(options, problem);
  if (!rig) {
    std::fprintf(stderr, "The Wayland desktop did not start: %s\n", problem.c_str());
    return 1;
  }
  brisklet::test::Rig = rig.get();
  rig->Enter();
  unsetenv("QT_QPA_PLATFORM");
  unsetenv("QT_SCALE_FACTOR");
  problem = brisklet::PrepareWindowSystem();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s%s\n", problem.c_str(), rig->Logs().c_str());
    return 1;
  }
  const int result = brisklet::test::RunAllTestsWithTheForms(argc, argv);
  if (result != 0) std::fprintf(stderr, "The desktop's logs:%s\n", rig->Logs().c_str());
  return result;
}
