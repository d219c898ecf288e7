// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/events.h"

#include <gtest/gtest.h>

namespace brisklet {
namespace {

TEST(ParseEvents, ReadsActionsInTickOrderKeepingFileOrderWithinATick) {
  const Result<std::vector<SessionEvent>> parsed = ParseEvents(
      "# a session\n\n4 pause\n0 bright 300\n0 contr 700\n6 record\n"
      "  9   cth 12  \n4 stop\n");
  ASSERT_TRUE(parsed) << parsed.Error();
  const std::vector<SessionEvent>& events = *parsed;
  ASSERT_EQ(events.size(), 6u);
  const std::pair<int64_t, EventAction> want[] = {{0, EventAction::Bright}, {0, EventAction::Contr},
                                                  {4, EventAction::Pause},  {4, EventAction::Stop},
                                                  {6, EventAction::Record}, {9, EventAction::Cth}};
  for (size_t k = 0; k < 6; ++k) {
    EXPECT_EQ(events[k].Tick, want[k].first) << k;
    EXPECT_EQ(events[k].Action, want[k].second) << k;
  }
  EXPECT_EQ(events[0].Value, 300);
  EXPECT_EQ(events[5].Value, 12);
}

TEST(ParseEvents, FaultsNameTheirLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"0 record\nx pause\n", "line 2: 'x' is not a tick number"},
      {"-1 record\n", "line 1: '-1' is not a tick number"},
      {"3 jump\n", "line 1: unknown action 'jump'"},
      {"3\n", "line 1: an action is missing"},
      {"1 record\n\n3 pause 4\n", "line 3: pause takes no value"},
      {"3 bright\n", "line 1: bright needs a value"},
      {"3 contr 1025\n", "line 1: contr must be 0 to 1024, not '1025'"},
      {"3 cth 5 6\n", "line 1: unexpected '6'"},
  };
  for (auto [text, message] : cases) {
    const Result<std::vector<SessionEvent>> parsed = ParseEvents(text);
    EXPECT_FALSE(parsed) << text;
    EXPECT_EQ(parsed.Error().substr(0, std::string(message).size()), message) << text;
  }
}

// Some editors start a UTF-8 file with a byte-order mark; it is no part of
// the first line. Anywhere else those bytes are no action.
TEST(ParseEvents, SkipsAByteOrderMarkAtTheStart) {
  const Result<std::vector<SessionEvent>> parsed = ParseEvents(
      "\xEF\xBB\xBF"
      "3 pause\n5 record\n");
  ASSERT_TRUE(parsed) << parsed.Error();
  ASSERT_EQ(parsed->size(), 2u);
  EXPECT_EQ((*parsed)[0].Tick, 3);
  EXPECT_EQ((*parsed)[0].Action, EventAction::Pause);
  EXPECT_FALSE(
      ParseEvents("3 pause\n\xEF\xBB\xBF"
                  "5 record\n"));
}

}  // namespace
}  // namespace brisklet
