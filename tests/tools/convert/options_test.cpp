// SPDX-License-Identifier: GPL-3.0-or-later
// brisklet-convert's command line: "--" ends the options, as in getopt's
// tools, so that an INPUT or OUTPUT may start with "-" after it.
#include "tools/brisklet-convert/options.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace brisklet {
namespace {

// Parses the words as brisklet-convert's arguments.
Result<ConvertOptions> Parse(const std::string& line) {
  std::vector<std::string> words{"brisklet-convert"};
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  return ParseConvertOptions(static_cast<int>(words.size()), argv.data());
}

struct EndCase {
  const char* Args;
  const char* Input;   // empty: the line is refused
  const char* Output;  // or, when refused, what the message says
  bool Raw = false;
};

class ConvertOptionsEnd : public testing::TestWithParam<EndCase> {};

TEST_P(ConvertOptionsEnd, EndsTheOptionsAtTheFirstDoubleDash) {
  const EndCase& c = GetParam();
  const Result<ConvertOptions> o = Parse(c.Args);
  if (*c.Input == '\0') {
    ASSERT_FALSE(o) << c.Args;
    EXPECT_NE(o.Error().find(c.Output), std::string::npos) << o.Error();
    return;
  }
  ASSERT_TRUE(o) << c.Args << ": " << o.Error();
  EXPECT_EQ(o->Settings.Input, c.Input);
  EXPECT_EQ(o->Settings.Output, c.Output);
  EXPECT_EQ(o->Settings.Raw, c.Raw);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConvertOptionsEnd,
    testing::Values(EndCase{"-- -x.mp4 -x.mvi", "-x.mp4", "-x.mvi"},
                    EndCase{"--raw -- -x.raw out.mvi", "-x.raw", "out.mvi", true},
                    EndCase{"in.mp4 -- -x.mvi", "in.mp4", "-x.mvi"},
                    EndCase{"-- --raw out.mvi", "--raw", "out.mvi"},
                    EndCase{"-- - out.mvi", "-", "out.mvi"}, EndCase{"-- a.mp4 -- ", "a.mp4", "--"},
                    EndCase{"in.mp4 out.mvi --", "in.mp4", "out.mvi"},
                    EndCase{"-x.mp4 out.mvi", "", "unknown option '-x.mp4'"},
                    EndCase{"-- -x.mp4 out.mvi extra", "", "too many arguments: 'extra'"},
                    EndCase{"-- -x.mp4", "", "missing OUTPUT"},
                    EndCase{"in.mp4 -- -", "", "OUTPUT must be a file"}));

}  // namespace
}  // namespace brisklet
