// SPDX-License-Identifier: GPL-3.0-or-later
// The status line: recorded ticks and kilobytes of frame records.
#include <cstdio>

#include "encoder/encoder.h"

namespace brisklet {

void FormatStatusText(const EncoderState& s, char (&out)[kStatusTextSize]) {
  FormatStatusText(s.RecordedTickCount, RecordBytesMade(s.Writer), out);
}

void FormatStatusText(int64_t frames, int64_t recordBytes, char (&out)[kStatusTextSize]) {
  std::snprintf(out, sizeof out, "%lld frames, %lld kbytes", static_cast<long long>(frames),
                static_cast<long long>(recordBytes >> 10));
}

}  // namespace brisklet
