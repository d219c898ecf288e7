// SPDX-License-Identifier: GPL-3.0-or-later
// Grabbed pixels to luminance, 0 black to 1020 white, with BT.601 weights.
#include <cstring>

#include "encoder/stages.h"

namespace brisklet {

namespace {

// 100%: one screen pixel a movie pixel; the weights add up to 256.
BRISKLET_VECTOR_CLONES void SampleFullSizeRow(const uint8_t* __restrict p, int32_t W,
                                              int32_t* __restrict out) {
  for (int32_t j = 0; j < W; ++j, p += 3) out[j] = (30 * p[0] + 150 * p[1] + 76 * p[2]) >> 6;
}

}  // namespace

// 50%: a 2 by 2 block of screen pixels a movie pixel. The blue weight is 29, so
// the weights add up to 255 and white comes out as 1016, as the phone's movies expect.
void SampleHalfSizeRowPortable(const uint8_t* top, int32_t W, int32_t* out) {
  const uint8_t* bottom = top + 6 * W;  // the next source row
  for (int32_t j = 0; j < W; ++j, top += 6, bottom += 6) {
    const int32_t sumB = top[0] + top[3] + bottom[0] + bottom[3];
    const int32_t sumG = top[1] + top[4] + bottom[1] + bottom[4];
    const int32_t sumR = top[2] + top[5] + bottom[2] + bottom[5];
    out[j] = (29 * sumB + 150 * sumG + 76 * sumR) >> 8;
  }
}

void SampleLuminance(EncoderState& s) {
  const int32_t W = s.Params.W, H = s.Params.H;
  const bool fullSize = s.Params.ZoomFactor == 1;
  const int32_t sourceRow = 3 * W * s.Params.ZoomFactor;
  std::memset(s.LumaHistogram, 0, sizeof s.LumaHistogram);
  for (int32_t i = 0; i < H; ++i) {
    int32_t* row = s.CurrentPlane[i];
    if (fullSize) {
      SampleFullSizeRow(s.CaptureBuffer + i * sourceRow, W, row);
    } else {
      SampleHalfSizeRowFast(s.CaptureBuffer + 2 * i * sourceRow, W, row);
    }
    for (int32_t j = 0; j < W; ++j) ++s.LumaHistogram[row[j]];
  }
}

}  // namespace brisklet
