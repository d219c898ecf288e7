// SPDX-License-Identifier: GPL-3.0-or-later
// Telling whether two names are one file: links, hard links, standard input.
#include "util/same_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace brisklet {
namespace {

namespace fs = std::filesystem;

// Asks SameFile about pairs of names in a temporary directory made anew for each test, where a has
// a symbolic link and a hard link and b is a separate file. The second test also puts a behind
// descriptor 0 for a moment, to see which file "-" stands for.
class SameFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this must be a writable array.
    char name[] = "/tmp/brisklet-same-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir = name;
    std::ofstream(dir / "a") << "a";
    std::ofstream(dir / "b") << "b";
    fs::create_symlink(dir / "a", dir / "link");
    fs::create_hard_link(dir / "a", dir / "hard");
  }
  void TearDown() override {
    // With an error code remove_all reports a failure there instead of throwing.
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  std::string At(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(SameFileTest, NamesOfOneFile) {
  EXPECT_TRUE(SameFile(At("a"), At("a")));
  EXPECT_TRUE(SameFile(At("a"), At("link")));
  EXPECT_TRUE(SameFile(At("hard"), At("link")));
  EXPECT_TRUE(SameFile(At("a"), (dir / "." / "a").string()));
  EXPECT_FALSE(SameFile(At("a"), At("b")));
  EXPECT_FALSE(SameFile(At("a"), At("missing")));
  // Equal names are not enough: the file has to exist.
  EXPECT_FALSE(SameFile(At("missing"), At("missing")));
}

// "-" is standard input, whatever file is behind it.
TEST_F(SameFileTest, DashIsStandardInput) {
  const int saved = ::dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  const int a = ::open(At("a").c_str(), O_RDONLY);
  ASSERT_GE(a, 0);
  ASSERT_EQ(::dup2(a, STDIN_FILENO), STDIN_FILENO);
  ::close(a);
  // Both answers are taken while descriptor 0 is a, and checked once it is restored.
  const bool dashIsA = SameFile("-", At("link"));
  const bool dashIsB = SameFile(At("b"), "-");
  ::dup2(saved, STDIN_FILENO);
  ::close(saved);
  EXPECT_TRUE(dashIsA);
  EXPECT_FALSE(dashIsB);
}

}  // namespace
}  // namespace brisklet
