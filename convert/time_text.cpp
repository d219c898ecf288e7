// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/time_text.h"

#include <cstdio>

namespace brisklet {

// Converts typed times to whole microseconds and formats microseconds for messages. The parser
// folds each colon field into a running total of seconds, then adds the fraction: "01:02:03.25"
// goes through 1, 62 and 3723 to 3723250000. Integer arithmetic keeps it exact.
std::optional<int64_t> ParseTimeSpec(std::string_view text) {
  // In seconds: some 31 years, far within int64_t microseconds.
  constexpr int64_t kLongestTime = 1000000000;
  // [[hh:]mm:]ss[.fraction]; minutes and seconds after a colon stay below 60.
  int64_t whole = 0;
  int fields = 0;
  size_t at = 0;
  for (;;) {
    const size_t begin = at;
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      // Checked before each multiplication, so a long run of digits cannot overflow.
      if (value > kLongestTime) return std::nullopt;
      value = value * 10 + (text[at] - '0');
      ++at;
    }
    // Rejects an empty field, as in "", ":30", "5:" or "-3".
    if (at == begin) return std::nullopt;
    // The first field is exempt, so "90:00" passes but "1:60" does not.
    if (fields > 0 && value >= 60) return std::nullopt;
    if (whole > kLongestTime / 60) return std::nullopt;
    whole = whole * 60 + value;
    ++fields;
    if (at < text.size() && text[at] == ':') {
      if (fields == 3) return std::nullopt;
      ++at;
      continue;
    }
    break;
  }
  int64_t fraction = 0;
  if (at < text.size() && text[at] == '.') {
    ++at;
    const size_t begin = at;
    int64_t scale = 100000;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fraction += (text[at] - '0') * scale;  // digits past the microsecond are dropped
      // Reaches 0 after six digits: ".1234567" gives 123456.
      scale /= 10;
      ++at;
    }
    if (at == begin) return std::nullopt;
  }
  // Anything left over, such as a unit or a space, rejects the whole text.
  if (at != text.size()) return std::nullopt;
  return whole * 1000000 + fraction;
}

std::string Seconds(int64_t microseconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f s", static_cast<double>(microseconds) / 1e6);
  return text;
}

std::string StartPastEndMessage(int64_t startMicroseconds, int64_t endMicroseconds) {
  return "the start, " + Seconds(startMicroseconds) + ", lies past the end of the video (" +
         Seconds(endMicroseconds) + ")";
}

}  // namespace brisklet
