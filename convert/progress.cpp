// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "encoder/encoder.h"
#include "moviefile/movie_format.h"

namespace brisklet {

namespace {

// Turns tick counts and elapsed time into the progress line and the status text. Both take their
// share from ShareDone, which divides by the expected count, so callers first check that the count
// is above zero.
constexpr int kBarWidth = 20;
constexpr double kTickSeconds = TickMilliseconds(kFrameDelayCode) / 1000.0;

// A stated length is an estimate: past it the share stays at 100%.
double ShareDone(int64_t ticks, int64_t expected) {
  return std::min(1.0, static_cast<double>(ticks) / static_cast<double>(expected));
}

}  // namespace

std::string FormatClock(double seconds) {
  // Negative seconds become 0. As an example, 3723.9 is cut to 3723, which prints as 1:02:03.
  const auto whole = static_cast<long long>(std::max(0.0, std::floor(seconds)));
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                  whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
  }
  return text;
}

std::string FormatSessionStatus(const SessionProgress& p) {
  char status[kStatusTextSize];
  FormatStatusText(p.Frames, p.BytesWritten, status);
  const int share = SharePercent(p);
  if (share < 0) return status;
  return std::to_string(share) + "%: " + status;
}

int SharePercent(const SessionProgress& p) {
  // An expected count of 0 is treated as unknown too, which keeps the division out of ShareDone.
  if (p.ExpectedTicks <= 0) return -1;
  // The cast cuts rather than rounds, so 1587 of 1588 ticks still gives 99.
  return static_cast<int>(ShareDone(p.Ticks, p.ExpectedTicks) * 100);
}

std::string FormatProgress(const ProgressReport& r) {
  std::string line;
  char text[96];
  if (r.ExpectedTicks > 0) {
    const double share = ShareDone(r.Ticks, r.ExpectedTicks);
    // With 556 of 1588 ticks the share is about 0.35, which fills 7 of the 20 places and leaves 13
    // dots.
    const int filled = static_cast<int>(share * kBarWidth);
    line = "[" + std::string(filled, '#') + std::string(kBarWidth - filled, '.') + "]";
    std::snprintf(text, sizeof text, " %3d%%  %lld/%lld ticks", static_cast<int>(share * 100),
                  static_cast<long long>(r.Ticks), static_cast<long long>(r.ExpectedTicks));
    line += text;
  } else {
    std::snprintf(text, sizeof text, "%lld ticks", static_cast<long long>(r.Ticks));
    line += text;
  }
  line += "  " + FormatClock(r.ElapsedSeconds) + " elapsed";
  if (r.ExpectedTicks > 0 && r.Ticks > 0) {
    // Past the estimate the difference turns negative and is held at 0. Otherwise the pace so far
    // is carried on: 100 of 300 ticks in 10 seconds leaves 10 * 200 / 100, or 20 seconds.
    const int64_t left = std::max<int64_t>(r.ExpectedTicks - r.Ticks, 0);
    line +=
        "  " +
        FormatClock(r.ElapsedSeconds * static_cast<double>(left) / static_cast<double>(r.Ticks)) +
        " left";
  }
  if (r.ElapsedSeconds > 0) {
    std::snprintf(text, sizeof text, "  %.1fx real time",
                  static_cast<double>(r.Ticks) * kTickSeconds / r.ElapsedSeconds);
    line += text;
  }
  return line;
}

}  // namespace brisklet
