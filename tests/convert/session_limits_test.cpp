// SPDX-License-Identifier: GPL-3.0-or-later
// The session at the limits of what a movie may be: past the phone's memory
// card its progress says so, for the command line's warning.
#include <gtest/gtest.h>

#include <memory>

#include "convert/session.h"

namespace brisklet {
namespace {

// From the first record that takes the file, header included, past the
// card's 128 MB, and not before.
TEST(SessionLimits, ProgressSaysWhenTheMovieOutgrowsTheMemoryCard) {
  constexpr int64_t kWholeRecord = 4 + 4 * 12 * 80;
  constexpr int64_t kLastOnTheCard = kMemoryCardSize - kMovieHeaderSize;
  const struct {
    int64_t BytesWritten;
    bool Outgrows;
  } cases[] = {
      {0, false},
      {kLastOnTheCard - kWholeRecord, false},
      {kLastOnTheCard, false},
      {kLastOnTheCard + 1, true},
      {kLastOnTheCard + kWholeRecord, true},
  };
  auto s = std::make_unique<EncoderState>();
  s->RecordedTickCount = 40;
  for (const auto& c : cases) {
    s->Writer.BytesWritten = c.BytesWritten;
    const SessionProgress p = ProgressAfter(*s, 41, 100);
    EXPECT_EQ(p.OutgrowsMemoryCard, c.Outgrows) << c.BytesWritten;
    EXPECT_EQ(p.BytesWritten, c.BytesWritten);
    EXPECT_EQ(p.Ticks, 41);
    EXPECT_EQ(p.ExpectedTicks, 100);
    EXPECT_EQ(p.Frames, 40);
  }
}

}  // namespace
}  // namespace brisklet
