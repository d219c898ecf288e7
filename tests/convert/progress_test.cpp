// SPDX-License-Identifier: GPL-3.0-or-later
// The progress line's text: bar, share, ticks, times and speed.
#include "convert/progress.h"

#include <gtest/gtest.h>

namespace brisklet {
namespace {

TEST(FormatProgress, ShowsShareTimesAndSpeed) {
  const struct {
    ProgressReport report;
    const char* line;
  } cases[] = {
      // 556 ticks of 63 ms in 7 s: 5.0 times real time; 1032 ticks to go at that pace.
      {{556, 1588, 7.0},
       "[#######.............]  35%  556/1588 ticks  0:07 elapsed  0:12 left  5.0x real time"},
      // A length the input cannot tell: no bar, no share, no time left.
      {{100, -1, 1.26}, "100 ticks  0:01 elapsed  5.0x real time"},
      // Past a stated length that fell short: the bar stays full, nothing left.
      {{200, 100, 6.3},
       "[####################] 100%  200/100 ticks  0:06 elapsed  0:00 left  2.0x real time"},
      // Before the first tick nothing can be said about pace.
      {{0, 50, 0.0}, "[....................]   0%  0/50 ticks  0:00 elapsed"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatProgress(c.report), c.line);
}

TEST(FormatSessionStatus, ShareWhenTheLengthIsKnown) {
  const struct {
    SessionProgress progress;
    const char* text;
  } cases[] = {
      {{370, 1000, 1234, 467000}, "37%: 1234 frames, 456 kbytes"},
      {{0, 1000, 0, 0}, "0%: 0 frames, 0 kbytes"},
      {{999, 1000, 999, 1023}, "99%: 999 frames, 0 kbytes"},
      // Past a stated length that fell short, the share stays at 100%.
      {{1200, 1000, 1100, 2048}, "100%: 1100 frames, 2 kbytes"},
      // Paused ticks count towards the share but are no frames.
      {{500, 1000, 10, 5000}, "50%: 10 frames, 4 kbytes"},
      {{40, -1, 40, 10240}, "40 frames, 10 kbytes"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatSessionStatus(c.progress), c.text);
}

TEST(FormatClock, WholeSecondsRoundedDown) {
  const struct {
    double seconds;
    const char* clock;
  } cases[] = {{0, "0:00"},       {59.99, "0:59"},     {61, "1:01"}, {600, "10:00"},
               {3600, "1:00:00"}, {3723.5, "1:02:03"}, {-1, "0:00"}};
  for (const auto& c : cases) EXPECT_EQ(FormatClock(c.seconds), c.clock) << c.seconds;
}

}  // namespace
}  // namespace brisklet
