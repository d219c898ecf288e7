// SPDX-License-Identifier: GPL-3.0-or-later
// Every GNOME test runs on a GNOME desktop of its own (see gnome_rig.h),
// with the forms the program makes at start-up, on XWayland.
// BRISKLET_GNOME_SCALE=2 gives the virtual monitor (then 2560 by 2048
// pixels, 1280 by 1024 in the layout) the scale 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "gnome_rig.h"
#include "shell/startup.h"
#include "shell_test_support.h"

namespace brisklet::test {
GnomeRig* Gnome = nullptr;
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  brisklet::test::GnomeRigOptions options;
  if (const char* scale = std::getenv("BRISKLET_GNOME_SCALE")) {
    options.Scale = std::atof(scale);
    options.Width = static_cast<int>(options.Width * options.Scale);
    options.Height = static_cast<int>(options.Height * options.Scale);
  }
  std::string problem;
  auto rig = brisklet::test::GnomeRig::Start(options, problem);
  if (!rig) {
    std::fprintf(stderr, "The GNOME desktop did not start: %s\n", problem.c_str());
    return 1;
  }
  brisklet::test::Gnome = rig.get();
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
