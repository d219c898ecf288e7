// SPDX-License-Identifier: GPL-3.0-or-later
// How far a conversion has come, in words: the command line's progress line
// and the window's status line.
#pragma once

#include <cstdint>
#include <string>

#include "convert/session.h"

namespace brisklet {

struct ProgressReport {
  int64_t Ticks = 0;           // converted so far
  int64_t ExpectedTicks = -1;  // of the whole input, -1 if it cannot tell
  double ElapsedSeconds = 0;   // wall-clock time since the first tick
};

// "[#######.............]  35%  556/1588 ticks  0:07 elapsed  0:13 left  4.9x real time";
// without an expected length only ticks, elapsed time and speed. Speed is
// the video time converted (a tick each) over the time it took.
std::string FormatProgress(const ProgressReport& report);

// The window's status line during a conversion, "37%: 1234 frames, 456 kbytes":
// the share done, when the input can tell its length, and the status text.
std::string FormatSessionStatus(const SessionProgress& progress);

// The whole percent done, or -1 where the input's length is not known.
int SharePercent(const SessionProgress& progress);

// "0:07", "12:05", "1:02:03": whole seconds, rounded down.
std::string FormatClock(double seconds);

}  // namespace brisklet
