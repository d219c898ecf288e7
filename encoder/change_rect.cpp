// SPDX-License-Identifier: GPL-3.0-or-later
// The rectangle of the picture that changed noticeably since it was last sent.
//
// Column bands 8 pixels wide (one byte of a subframe row) are scanned first,
// then row bands 2 rows high inside the columns found. A band counts when the
// mean difference of its 2 by 2 blocks reaches T / 2; a neighbour band that
// comes more than halfway to that widens the rectangle by one band.
#include <cstdlib>

#include "encoder/stages.h"

namespace brisklet {

int32_t BlockDifference(const EncoderState& s, int32_t x, int32_t y) {
  const auto& c = s.CurrentPlane;
  const auto& p = s.ShownPlane;
  // Each mean is rounded down before the subtraction.
  const int32_t a = (c[y][x] + c[y][x + 1] + c[y + 1][x] + c[y + 1][x + 1]) >> 2;
  const int32_t b = (p[y][x] + p[y][x + 1] + p[y + 1][x] + p[y + 1][x + 1]) >> 2;
  return std::abs(a - b);
}

namespace {

constexpr int kColumnBands = kMaxWidth / 8;
constexpr int kRowBands = kMaxHeight / 2;
constexpr int32_t kNotSummed = -1;

// Band sums, each worked out at most once per search.
struct BandSums {
  int32_t Column[kColumnBands];
  int32_t Row[kRowBands];
};

int32_t ColumnBandSum(const EncoderState& s, BandSums& sums, int32_t b) {
  int32_t& sum = sums.Column[b];
  if (sum == kNotSummed) {
    sum = 0;
    for (int32_t x = 8 * b; x < 8 * b + 8; x += 2)
      for (int32_t y = 0; y < s.Params.H; y += 2) sum += BlockDifference(s, x, y);
  }
  return sum;
}

int32_t RowBandSum(const EncoderState& s, BandSums& sums, int32_t r, int32_t left, int32_t width) {
  int32_t& sum = sums.Row[r];
  if (sum == kNotSummed) {
    sum = 0;
    for (int32_t x = left; x < left + width; x += 2) sum += BlockDifference(s, x, 2 * r);
  }
  return sum;
}

// One axis of the search over bands 0..count-1 of size step. The band sums come
// from sumOf. Gives the first and the end (exclusive) edge, in pixels.
template <typename SumOf>
void FindSpan(int32_t count, int32_t step, int32_t threshold, SumOf sumOf, int32_t& first,
              int32_t& end) {
  const int32_t size = count * step;
  if (threshold == 0) {  // everything counts: no band is summed and nothing widens
    first = 0;
    end = size;
    return;
  }
  first = size - step;
  for (int32_t b = 0; b < count; ++b) {
    if (sumOf(b) >= threshold) {
      first = b * step;
      break;
    }
  }
  end = step;
  for (int32_t b = count - 1; b >= 0; --b) {
    if (sumOf(b) >= threshold) {
      end = b * step + step;
      break;
    }
  }
  // Both neighbours were passed by the scans above, so their sums are at hand.
  if (first > 0 && sumOf(first / step - 1) > threshold / 2) first -= step;
  if (end < size && sumOf(end / step) > threshold / 2) end += step;
}

}  // namespace

void FindChangeRect(EncoderState& s, int32_t T) {
  const int32_t W = s.Params.W, H = s.Params.H;
  BandSums sums;
  for (int32_t& v : sums.Column) v = kNotSummed;
  for (int32_t& v : sums.Row) v = kNotSummed;

  int32_t left, right;
  FindSpan(
      W / 8, 8, T * H, [&](int32_t b) { return ColumnBandSum(s, sums, b); }, left, right);
  int32_t width = right - left;
  if (width < 8) width = 8;  // nothing counted: the last band, or the one before it

  // A wide rectangle needs that much more change in a row band to count.
  int32_t top, bottom;
  FindSpan(
      H / 2, 2, T * width / 4, [&](int32_t r) { return RowBandSum(s, sums, r, left, width); }, top,
      bottom);
  int32_t height = bottom - top;
  if (height < 2) height = 2;

  s.ChangeRect = Rect{left, top, width, height};
}

}  // namespace brisklet
