// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers from command lines and events files: the whole word is one number, or none.
#include "util/parse_int.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace brisklet {
namespace {

// Checks ParseInt by its return value and by what it leaves in the output variable. That variable
// starts at a number none of the cases parses to, so a write on failure would show. The second
// test covers the form with bounds and a 64-bit output.
TEST(ParseInt, WholeWordOrNothing) {
  const struct {
    const char* text;
    bool ok;
    int32_t value;
  } cases[] = {
      {"0", true, 0},           {"96", true, 96},
      {"-1", true, -1},         {"2147483647", true, 2147483647},
      {"2147483648", false, 0},  // past int32_t
      {"", false, 0},           {"+5", false, 0},
      {" 5", false, 0},         {"5 ", false, 0},
      {"5x", false, 0},         {"0x10", false, 0},
      {"1.5", false, 0},        {"--3", false, 0},
  };
  for (const auto& c : cases) {
    int32_t value = 12345;
    EXPECT_EQ(ParseInt(c.text, value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 12345) << '"' << c.text << "\": untouched on failure";
  }
}

// Both bounds belong to the range: 1 and 8 pass, 0 and 9 do not.
TEST(ParseInt, WithinBounds) {
  const struct {
    const char* text;
    bool ok;
  } cases[] = {{"1", true}, {"8", true}, {"0", false}, {"9", false}, {"-1", false}, {"x", false}};
  for (const auto& c : cases) {
    int value = -7;
    EXPECT_EQ(ParseInt(c.text, 1, 8, value), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(value, -7) << c.text;
    }
  }
  // 9000000000 is past int32_t, so the range must follow the type of the output.
  int64_t tick = 0;
  EXPECT_TRUE(ParseInt("9000000000", tick));
  EXPECT_EQ(tick, 9000000000);
}

}  // namespace
}  // namespace brisklet
