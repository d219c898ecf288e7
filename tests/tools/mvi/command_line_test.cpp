// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-mvi's command lines: "--" ends the options of every command, as
// in getopt's tools, so that a FILE may start with "-" after it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/tools/mvi/mvi_test_support.h"
#include "tools/brisklet-mvi/mvi_command_line.h"
#include "tools/brisklet-mvi/mvi_thumbnail.h"

namespace brisklet {
namespace {

using namespace test;

// Splits at runs of whitespace, as operator>> does, so no word of a case can be empty or hold a
// blank, and quotes in a line would stay part of the word.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// On an accepted line Says is compared with GifPath, so "" there demands that no gif path was
// taken. On a refused line it must equal the whole error message, not just a part of it.
struct ArgumentsCase {
  const char* Args;
  const char* File;  // empty: the line is refused
  const char* Says;  // the gif, or what the refusal says
};

class MviArguments : public testing::TestWithParam<ArgumentsCase> {};

TEST_P(MviArguments, EndTheOptionsAtTheFirstDoubleDash) {
  const ArgumentsCase& c = GetParam();
  const Result<CommandLine> cl = ParseArguments(Words(c.Args));
  // The refusal branch returns early because cl holds no CommandLine then, and the checks below
  // reach through cl->.
  if (*c.File == '\0') {
    ASSERT_FALSE(cl) << c.Args;
    EXPECT_EQ(cl.Error(), c.Says);
    return;
  }
  ASSERT_TRUE(cl) << c.Args << ": " << cl.Error();
  EXPECT_EQ(cl->File, c.File);
  EXPECT_EQ(cl->GifPath, c.Says);
}

// In "render --gif -- -- -x.mvi" the first "--" is taken as the value of --gif, so GifPath is "--"
// and it is the second one that ends the options. In "info -- --" the second is an ordinary file
// name. A closing "--" with nothing after it is accepted as long as a FILE came before it, and
// refused with "needs a FILE" otherwise.
INSTANTIATE_TEST_SUITE_P(
    Cases, MviArguments,
    testing::Values(ArgumentsCase{"info -- -x.mvi", "-x.mvi", ""},
                    ArgumentsCase{"info --json -- --json", "--json", ""},
                    ArgumentsCase{"check -- -", "-", ""},
                    ArgumentsCase{"check a.mvi --", "a.mvi", ""},
                    ArgumentsCase{"render --gif -x.gif -- -x.mvi", "-x.mvi", "-x.gif"},
                    ArgumentsCase{"render --gif -- -- -x.mvi", "-x.mvi", "--"},
                    ArgumentsCase{"play -- --blend", "--blend", ""},
                    ArgumentsCase{"info -- --", "--", ""},
                    ArgumentsCase{"info -x.mvi", "", "unknown option '-x.mvi' for info"},
                    ArgumentsCase{"info --", "", "info needs a FILE"},
                    ArgumentsCase{"check -- a.mvi -b.mvi", "", "one FILE only"},
                    ArgumentsCase{"render -- --gif x.gif a.mvi", "", "one FILE only"}));

struct ThumbnailArgumentsCase {
  const char* Args;
  const char* Movie;   // empty: the line is refused
  const char* Output;  // or what the refusal says
};

class ThumbnailArguments : public testing::TestWithParam<ThumbnailArgumentsCase> {};

// The same check for a command with two operands: their order decides which is the movie and which
// the picture, so both are compared.
TEST_P(ThumbnailArguments, EndTheOptionsAtTheFirstDoubleDash) {
  const ThumbnailArgumentsCase& c = GetParam();
  const Result<ThumbnailCommand> cl = ParseThumbnailArguments(Words(c.Args));
  if (*c.Movie == '\0') {
    ASSERT_FALSE(cl) << c.Args;
    EXPECT_EQ(cl.Error(), c.Output);
    return;
  }
  ASSERT_TRUE(cl) << c.Args << ": " << cl.Error();
  EXPECT_EQ(cl->Movie, c.Movie);
  EXPECT_EQ(cl->Output, c.Output);
}

// Operands may stand on both sides of "--", as in "a.mvi -- -x.png". The --size case gives the
// same word both roles: an option with its value before the "--", a movie's name after it. A lone
// "-" is refused here even after "--", while check takes it as its FILE.
INSTANTIATE_TEST_SUITE_P(
    Cases, ThumbnailArguments,
    testing::Values(
        ThumbnailArgumentsCase{"thumbnail -- -x.mvi -x.png", "-x.mvi", "-x.png"},
        ThumbnailArgumentsCase{"thumbnail --size 64 -- --size -x.png", "--size", "-x.png"},
        ThumbnailArgumentsCase{"thumbnail a.mvi -- -x.png", "a.mvi", "-x.png"},
        ThumbnailArgumentsCase{"thumbnail -- a.mvi --", "a.mvi", "--"},
        ThumbnailArgumentsCase{"thumbnail -x.mvi a.png", "",
                               "unknown option '-x.mvi' for thumbnail"},
        ThumbnailArgumentsCase{"thumbnail -- -x.mvi", "", "thumbnail needs a MOVIE and an OUT.png"},
        ThumbnailArgumentsCase{"thumbnail -- - a.png", "",
                               "thumbnail reads and writes files, not '-'"}));

// Each command, run on files whose names start with "-".
struct DashNameCase {
  // Becomes the last part of the test's name through the lambda below, so it must be unique among
  // the cases and hold just letters, digits and underscores.
  const char* Name;
  const char* Args;  // run in a folder holding the movie as -x.mvi and as --help
  const char* Says;  // in standard output, or the file it writes
};

class MviDashNames : public testing::TestWithParam<DashNameCase> {};

TEST_P(MviDashNames, WorkAfterTheDoubleDash) {
  ScratchFolder folder;
  const std::filesystem::path dir = folder.Path();
  // Both names hold the same good movie, so a case can fail over how its name is read, not over
  // the contents.
  WriteBytes(dir / "-x.mvi", BandsMovie().Bytes);
  WriteBytes(dir / "--help", BandsMovie().Bytes);
  // RunCommand changes into dir first, so the bare names in Args resolve there. Args goes through
  // the shell unquoted, and the caught output lands in the same folder.
  const ToolRun r = RunCommand(std::string(BRISKLET_MVI) + " " + GetParam().Args, dir);
  EXPECT_EQ(r.Status, 0) << r.Err;
  // Either match is enough: info and check print their result, while render and thumbnail are
  // recognized by the file they leave in the folder.
  EXPECT_TRUE(r.Out.find(GetParam().Says) != std::string::npos ||
              std::filesystem::exists(dir / GetParam().Says))
      << r.Out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MviDashNames,
    testing::Values(DashNameCase{"Info", "info -- -x.mvi", "records:"},
                    DashNameCase{"InfoOfAFileNamedHelp", "info --json -- --help", "\"--help\""},
                    DashNameCase{"Check", "check -- -x.mvi", "-x.mvi: good movie"},
                    DashNameCase{"RenderGif", "render --gif -y.gif -- -x.mvi", "-y.gif"},
                    DashNameCase{"RenderPng", "render --png . -- -x.mvi", "record-00000.png"},
                    DashNameCase{"Thumbnail", "thumbnail -- -x.mvi -y.png", "-y.png"}),
    [](const testing::TestParamInfo<DashNameCase>& p) { return std::string(p.param.Name); });

}  // namespace
}  // namespace brisklet
