// SPDX-License-Identifier: GPL-3.0-or-later
// Times on the command line, and in messages.
#include "convert/time_text.h"

#include <gtest/gtest.h>

namespace brisklet {
namespace {

// Checks both directions of time handling: text read into whole microseconds, with nullopt for
// text that is refused, and microseconds written out as seconds with three decimals.
TEST(ParseTimeSpec, ReadsSecondsAndClockTimes) {
  const struct {
    const char* text;
    int64_t microseconds;
  } good[] = {
      {"0", 0},
      {"12.5", 12500000},
      {"90", 90000000},
      {"0.063", 63000},
      {"1:02", 62000000},
      {"01:02:03.25", 3723250000},
      {"00:00:00.000001", 1},
      {"1.0000009", 1000000},  // past the microsecond: dropped
      {"100:00:00", 360000000000},
  };
  for (const auto& c : good) EXPECT_EQ(ParseTimeSpec(c.text), c.microseconds) << c.text;
  // A 60 is refused after a colon, though a lone 90 is accepted above. The last entry, about 1e17
  // microseconds, would still fit an int64_t, so its refusal needs a limit below the type's own.
  const char* bad[] = {"",    "abc", "1:", ":5",  "1:60", "1:2:3:4", "-1",   "1.",
                       "1,5", " 1",  "1 ", "1e3", ".5",   "1:02:60", "1::2", "99999999999"};
  for (const char* text : bad) EXPECT_EQ(ParseTimeSpec(text), std::nullopt) << '"' << text << '"';
}

TEST(TimeSpec, MessagesShowTimesToTheMillisecond) {
  EXPECT_EQ(Seconds(12500000), "12.500 s");
  EXPECT_EQ(Seconds(63000), "0.063 s");
  EXPECT_EQ(StartPastEndMessage(12500000, 10000000),
            "the start, 12.500 s, lies past the end of the video (10.000 s)");
}

}  // namespace
}  // namespace brisklet
