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

// 50%: a 2 by 2 block of screen pixels a movie pixel. The blue weight is 29, so
// the weights add up to 255 and white comes out as 1016, as the phone's movies expect.
// The block is summed in two steps, the two source rows byte by byte and then
// the two pixels of each row channel by channel, each a loop the compiler can
// run on whole vectors.
BRISKLET_VECTOR_CLONES void SampleHalfSizeRow(const uint8_t* __restrict top, int32_t W,
                                              int32_t* __restrict out) {
  const uint8_t* __restrict bottom = top + 6 * W;  // the next source row
  uint16_t rows[6 * kMaxWidth];
  uint16_t blocks[3 * kMaxWidth];
  for (int32_t k = 0; k < 6 * W; ++k) rows[k] = static_cast<uint16_t>(top[k] + bottom[k]);
  for (int32_t j = 0; j < W; ++j)
    for (int32_t c = 0; c < 3; ++c)
      blocks[3 * j + c] = static_cast<uint16_t>(rows[6 * j + c] + rows[6 * j + 3 + c]);
  for (int32_t j = 0; j < W; ++j) {
    const uint16_t* b = blocks + 3 * j;
    out[j] = (29 * b[0] + 150 * b[1] + 76 * b[2]) >> 8;
  }
}

}  // namespace

void SampleLuminance(EncoderState& s) {
  const int32_t W = s.Params.W, H = s.Params.H;
  const bool fullSize = s.Params.ZoomFactor == 1;
  const int32_t sourceRow = 3 * W * s.Params.ZoomFactor;
  // Counted into two interleaved histograms: runs of equal values, common in
  // flat pictures, would otherwise wait on the previous count of the same cell.
  int32_t spare[kHistogramSize] = {};
  std::memset(s.LumaHistogram, 0, sizeof s.LumaHistogram);
  for (int32_t i = 0; i < H; ++i) {
    int32_t* row = s.CurrentPlane[i];
    if (fullSize) {
      SampleFullSizeRow(s.CaptureBuffer + i * sourceRow, W, row);
    } else {
      SampleHalfSizeRow(s.CaptureBuffer + 2 * i * sourceRow, W, row);
    }
    for (int32_t j = 0; j < W; j += 2) {  // W is even
      ++s.LumaHistogram[row[j]];
      ++spare[row[j + 1]];
    }
  }
  for (int32_t v = 0; v < kHistogramSize; ++v) s.LumaHistogram[v] += spare[v];
}

}  // namespace brisklet
