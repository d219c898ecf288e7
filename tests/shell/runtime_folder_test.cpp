// SPDX-License-Identifier: GPL-3.0-or-later
// The window tests' own XDG_RUNTIME_DIR, which must not outlive them.
#include "runtime_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace brisklet::test {
namespace {

// As a D-Bus daemon leaves it: a folder with a folder and a file inside.
TEST(RuntimeFolder, GoesWithAllItHolds) {
  unsetenv("XDG_RUNTIME_DIR");
  std::filesystem::path made;
  {
    const RuntimeFolder runtime;
    ASSERT_FALSE(runtime.Path().empty());
    made = runtime.Path();
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), runtime.Path());
    EXPECT_EQ(std::filesystem::status(made).permissions(), std::filesystem::perms::owner_all);
    std::filesystem::create_directories(made / "dbus-1" / "services");
    std::ofstream(made / "bus") << "socket";
  }
  EXPECT_FALSE(std::filesystem::exists(made)) << made;
  unsetenv("XDG_RUNTIME_DIR");
}

TEST(RuntimeFolder, LeavesTheEnvironmentsOwnAlone) {
  const std::filesystem::path own = std::filesystem::temp_directory_path();
  setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
  {
    const RuntimeFolder runtime;
    EXPECT_TRUE(runtime.Path().empty());
  }
  EXPECT_TRUE(std::filesystem::exists(own));
  EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), own.string());
  unsetenv("XDG_RUNTIME_DIR");
}

}  // namespace
}  // namespace brisklet::test
