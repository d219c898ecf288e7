// SPDX-License-Identifier: GPL-3.0-or-later
// The dithering methods' names, and the places outside the code that list
// them and the movie sizes for a user: the bash completion and the manual
// page of brisklet-convert.
#include "encoder/dither_methods.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "moviefile/movie_format.h"

namespace brisklet {
namespace {

TEST(DitherMethods, EveryNameReadsBackAsItsMethod) {
  for (const DitherMethodName& m : kDitherMethods) {
    EXPECT_EQ(ParseDitherMethod(m.Name), m.Id) << m.Name;
    EXPECT_STREQ(to_string(m.Id), m.Name);
    EXPECT_STREQ(DitherMethodCaption(m.Id), m.Caption);
  }
  // The lookup takes exact names only: another case, a shortened name, a trailing space or a
  // newline gives no method.
  for (const char* other : {"", "Floyd-Steinberg", "floyd", "ordered ", "none\n"})
    EXPECT_EQ(ParseDitherMethod(other), std::nullopt) << '"' << other << '"';
}

// A file that cannot be opened gives an empty string, so the searches in it find nothing and the
// tests fail there.
std::string FileText(const std::string& name) {
  std::ifstream in(std::string(BRISKLET_DESKTOP_FILES) + "/" + name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// The words the completion offers after an option: its "compgen -W '...'" line.
std::vector<std::string> CompletionWords(const std::string& option) {
  const std::string script = FileText("completion/brisklet-convert");
  // The eight spaces and the closing bracket tie the match to the option's own case label, so the
  // script's indentation matters here.
  const size_t branch = script.find("        " + option + ")");
  if (branch == std::string::npos) return {};
  const size_t open = script.find("-W '", branch);
  const size_t close = script.find('\'', open + 4);
  // The opening mark -W ' is 4 characters long: with open at 100 and close at 120, the words are
  // the 16 characters from 104.
  return Words(script.substr(open + 4, close - open - 4));
}

// Kept in table order; the comparisons are of whole vectors, so the completion and the manual page
// must list the names in that order too.
std::vector<std::string> DitherNames() {
  std::vector<std::string> names;
  for (const DitherMethodName& m : kDitherMethods) names.push_back(m.Name);
  return names;
}

// The largest size is included when the steps land on it: 40, 48, 4 gives 40, 44 and 48.
std::vector<std::string> Sizes(int smallest, int largest, int step) {
  std::vector<std::string> sizes;
  for (int size = smallest; size <= largest; size += step) sizes.push_back(std::to_string(size));
  return sizes;
}

TEST(DitherMethods, CompletionOffersTheMethodsAndTheSizes) {
  EXPECT_EQ(CompletionWords("--dither"), DitherNames());
  EXPECT_EQ(CompletionWords("--width"), Sizes(kMinMovieWidth, kMaxMovieWidth, kMovieWidthStep));
  EXPECT_EQ(CompletionWords("--height"), Sizes(kMinMovieHeight, kMaxMovieHeight, kMovieHeightStep));
}

// The manual page's line ".BR \-\-dither " " none | ordered | floyd\-steinberg".
TEST(DitherMethods, ManualPageNamesTheMethods) {
  const std::string page = FileText("man/brisklet-convert.1");
  const std::string heading = ".BR \\-\\-dither \" \" ";
  const size_t at = page.find(heading);
  // Stops here if the heading is absent, since the position is used in the arithmetic below.
  ASSERT_NE(at, std::string::npos);
  std::string line = page.substr(at + heading.size(), page.find('\n', at) - at - heading.size());
  // Drops the backslash and keeps the dash, so floyd\-steinberg becomes floyd-steinberg. Each pass
  // removes one match, which ends the loop.
  for (size_t dash; (dash = line.find("\\-")) != std::string::npos;) line.erase(dash, 1);
  std::vector<std::string> names;
  for (const std::string& word : Words(line))
    if (word != "|") names.push_back(word);
  EXPECT_EQ(names, DitherNames());
}

}  // namespace
}  // namespace brisklet
