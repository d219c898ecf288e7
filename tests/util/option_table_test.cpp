// SPDX-License-Identifier: GPL-3.0-or-later
// The option table: one table parses the words and writes the usage lines,
// each program wording its own refusals.
#include "util/option_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brisklet {
namespace {

// Feeds lists of command-line words through one small option table and compares the whole result,
// flattened to a string, with the expected one. Outcome makes a fresh Parsed, Table builds options
// whose setters write into it, and Dialect words the refusals so that each shows its cause. The
// first two tests go through Outcome; the last prints the same table as usage lines.
struct Parsed {
  bool Flag = false;
  int32_t Number = 0;
  std::string Text;
  std::vector<std::string> Words;
};

// The lambdas capture p by reference, so p must outlive the returned table.
std::vector<CommandOption> Table(Parsed& p) {
  return {
      FlagOption("--flag", "a flag", Sets(p.Flag)).WithAlias("-f").WithHeading("Head:"),
      IntOption("--number", "N", "from 8 to 32 in steps of 8\nsecond line", {8, 32, 8},
                [&p](int32_t n) { p.Number = n; }),
      TextOption("--a-very-long-option", "WITH|ITS|VALUES", "overflows",
                 [&p](const std::string& text) -> Result<> {
                   // A setter can refuse a value itself; its words then reach the caller
                   // unchanged, with none of the dialect's added.
                   if (text == "bad") return Failure{"text refused"};
                   p.Text = text;
                   return {};
                 })
          .WithMissing("needs its text"),
      FlagOption("--hidden", "", Sets(p.Flag)),
  };
}

OptionDialect Dialect(bool valueAfterEquals) {
  OptionDialect d;
  d.ValueAfterEquals = valueAfterEquals;
  d.Unknown = [](std::string_view word) { return "unknown " + std::string(word); };
  d.Twice = [](std::string_view name) { return "twice " + std::string(name); };
  d.NoValue = [](std::string_view name) { return "no value " + std::string(name); };
  // text is the value as it was typed, not a number: for "--number=" it is empty, and the refusal
  // ends in a space.
  d.NotInRange = [](const CommandOption& option, const std::string& text) {
    return "range " + std::string(option.Name) + " " + text;
  };
  return d;
}

// What the words parse to: the values and the positional words, or the refusal.
std::string Outcome(const std::vector<std::string>& words, bool valueAfterEquals) {
  Parsed p;
  const Result<> parsed = ParseOptions(words, Table(p), Dialect(valueAfterEquals),
                                       [&p](const std::string& w) -> Result<> {
                                         if (w == "refused") return Failure{"positional refused"};
                                         p.Words.push_back(w);
                                         return {};
                                       });
  // A refusal hides what was already stored: {"a", "refused"} has pushed "a" by then, but only the
  // refusal comes back.
  if (!parsed) return parsed.Error();
  // The flag prints as 0 or 1, and the brackets make an empty Text visible: "--flag --number 16 x"
  // gives "1 16 [] x".
  std::string text = std::to_string(p.Flag) + " " + std::to_string(p.Number) + " [" + p.Text + "]";
  for (const std::string& w : p.Words) text += " " + w;
  return text;
}

// The range 8 to 32 in steps of 8 takes 8, 16, 24 and 32, so 12 is refused, and "+8" is refused
// for its sign. An alias counts as its option: "-f --flag" is a repeat, named by the long name.
// Only the first "--" ends the options; a second one is a positional word, and so is a lone "-",
// which ends nothing.
TEST(OptionTable, ParsesOrRefusesInTheDialectsWords) {
  const struct {
    std::vector<std::string> words;
    bool equals;
    const char* outcome;
  } cases[] = {
      {{}, false, "0 0 []"},
      {{"--flag", "--number", "16", "x"}, false, "1 16 [] x"},
      {{"-f", "--a-very-long-option", "v"}, false, "1 0 [v]"},
      {{"--number=24"}, true, "0 24 []"},
      {{"--number=24"}, false, "unknown --number=24"},
      {{"--number="}, true, "range --number "},
      {{"--number", "12"}, false, "range --number 12"},
      {{"--number", "+8"}, false, "range --number +8"},
      {{"--number", "40"}, false, "range --number 40"},
      {{"--number"}, false, "no value --number"},
      {{"--a-very-long-option"}, false, "needs its text"},
      {{"--a-very-long-option", "bad"}, false, "text refused"},
      {{"--flag=1"}, true, "unknown --flag=1"},
      {{"-f", "--flag"}, false, "twice --flag"},
      {{"--number", "8", "--number=16"}, true, "twice --number"},
      {{"--other"}, false, "unknown --other"},
      {{"--", "--flag", "--"}, false, "0 0 [] --flag --"},
      {{"-", "--", "-f"}, false, "0 0 [] - -f"},
      {{"a", "refused"}, false, "positional refused"},
  };
  for (const auto& c : cases) {
    std::string words;
    for (const std::string& w : c.words) words += " " + w;
    EXPECT_EQ(Outcome(c.words, c.equals), c.outcome) << words;
  }
}

// An option's value is the next word, even a "--", which then ends
// nothing.
TEST(OptionTable, AValueMayBeTheWordThatEndsOptions) {
  EXPECT_EQ(Outcome({"--a-very-long-option", "--", "--flag"}, false), "1 0 [--]");
}

// With an indent of 2 and the texts at column 16, "  --number N" is 12 characters long and gets 4
// spaces; the second line of its text starts at 16 too. The long option already passes the column
// at 38, so three spaces follow it. An option with an empty text gets no line, and the alias is
// not shown.
TEST(OptionTable, UsageLinesUpTheTextsAtTheColumn) {
  Parsed p;
  EXPECT_EQ(OptionUsage(Table(p), 2, 16),
            "Head:\n"
            "  --flag        a flag\n"
            "  --number N    from 8 to 32 in steps of 8\n"
            "                second line\n"
            "  --a-very-long-option WITH|ITS|VALUES   overflows\n");
}

}  // namespace
}  // namespace brisklet
