// SPDX-License-Identifier: GPL-3.0-or-later
// Times of the video as the command line writes them and as messages show
// them. Plain text and arithmetic, no FFmpeg, so that the command line's
// parser builds without the video stack.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace brisklet {

// A time as seconds ("12.5", "90") or as "mm:ss" or "hh:mm:ss" with an
// optional fraction ("01:02:03.25"), in microseconds; nullopt if the text is
// no such time.
std::optional<int64_t> ParseTimeSpec(std::string_view text);

// "12.500 s": a time in messages, to the millisecond.
std::string Seconds(int64_t microseconds);

// "the start, 12.500 s, lies past the end of the video (10.000 s)".
std::string StartPastEndMessage(int64_t startMicroseconds, int64_t endMicroseconds);

}  // namespace brisklet
