// The status line: recorded ticks and kilobytes of frame records.
#include <cstdio>

#include "encoder/encoder.h"

namespace brisklet {

void FormatStatusText(const EncoderState& s, char (&out)[kStatusTextSize]) {
  std::snprintf(out, sizeof out, "%i frames, %i kbytes", s.RecordedTickCount,
                s.Writer.BytesWritten >> 10);
}

}  // namespace brisklet
