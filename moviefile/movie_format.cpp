// SPDX-License-Identifier: GPL-3.0-or-later
#include "moviefile/movie_format.h"

namespace brisklet {

void BuildMovieHeader(int width, int height, int frameDelayCode, uint8_t (&out)[kMovieHeaderSize]) {
  for (int i = 0; i < kMovieHeaderSize; ++i) out[i] = static_cast<uint8_t>(kFixedHeaderBytes[i]);
  out[kHeaderWidthByte] = static_cast<uint8_t>(width);  // every allowed size fits a byte
  out[kHeaderHeightByte] = static_cast<uint8_t>(height);
  out[kHeaderFrameDelayByte] = static_cast<uint8_t>(frameDelayCode);
}

}  // namespace brisklet
