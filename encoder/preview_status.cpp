// The status line: recorded ticks and kilobytes of frame records.
#include <cstdio>

#include "encoder/encoder.h"

namespace brisklet {

void FormatStatusText(const EncoderState& s, char (&out)[kStatusTextSize]) {
  std::snprintf(out, sizeof out, "%lld frames, %lld kbytes",
                static_cast<long long>(s.RecordedTickCount),
                static_cast<long long>(RecordBytesMade(s.Writer) >> 10));
}

}  // namespace brisklet
