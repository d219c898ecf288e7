// SPDX-License-Identifier: GPL-3.0-or-later
// The 50% row on SSE2, the x86-64 baseline: eight movie pixels a step.
//
// After the two source rows are added as 16-bit lanes, the six lanes of a
// movie pixel (blue, green, red of two screen pixels) start at an even lane, so
// pmaddwd's pair sums never straddle two movie pixels: three pair sums make a
// pixel, and three shuffles a group of four gather them.
#include <emmintrin.h>

#include "encoder/stages.h"

namespace brisklet {

void SampleHalfSizeRowFast(const uint8_t* __restrict top, int32_t W, int32_t* __restrict out) {
  const __m128i zero = _mm_setzero_si128();
  // The weights of lanes 0..23, blue 29, green 150, red 76, in three vectors;
  // the pattern repeats every 24 lanes, that is every four movie pixels.
  const __m128i weights[3] = {
      _mm_setr_epi16(29, 150, 76, 29, 150, 76, 29, 150),
      _mm_setr_epi16(76, 29, 150, 76, 29, 150, 76, 29),
      _mm_setr_epi16(150, 76, 29, 150, 76, 29, 150, 76),
  };
  const uint8_t* bottom = top + 6 * W;
  for (int32_t j = 0; j < W; j += 8, top += 48, bottom += 48, out += 8) {
    __m128i pairs[6];  // per lane: madd of the summed rows, four pair sums a vector
    for (int v = 0; v < 3; ++v) {
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 16 * v));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 16 * v));
      const __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero));
      const __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero));
      // Lanes 16v .. 16v + 15 of the step: weights by lane mod 24.
      pairs[2 * v] = _mm_madd_epi16(lo, weights[(2 * v) % 3]);
      pairs[2 * v + 1] = _mm_madd_epi16(hi, weights[(2 * v + 1) % 3]);
    }
    for (int half = 0; half < 2; ++half) {
      // P0..P11 in m0, m1, m2: pixel k is P[3k] + P[3k + 1] + P[3k + 2].
      const __m128 m0 = _mm_castsi128_ps(pairs[3 * half]);
      const __m128 m1 = _mm_castsi128_ps(pairs[3 * half + 1]);
      const __m128 m2 = _mm_castsi128_ps(pairs[3 * half + 2]);
      const __m128 p6p9 = _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(1, 1, 2, 2));         // P6 P6 P9 P9
      const __m128 first = _mm_shuffle_ps(m0, p6p9, _MM_SHUFFLE(2, 0, 3, 0));      // P0 P3 P6 P9
      const __m128 p1p4 = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(0, 0, 1, 1));         // P1 P1 P4 P4
      const __m128 p7p10 = _mm_shuffle_ps(m1, m2, _MM_SHUFFLE(2, 2, 3, 3));        // P7 P7 P10 P10
      const __m128 second = _mm_shuffle_ps(p1p4, p7p10, _MM_SHUFFLE(2, 0, 2, 0));  // P1 P4 P7 P10
      const __m128 p2p5 = _mm_shuffle_ps(m0, m1, _MM_SHUFFLE(1, 1, 2, 2));         // P2 P2 P5 P5
      const __m128 third = _mm_shuffle_ps(p2p5, m2, _MM_SHUFFLE(3, 0, 2, 0));      // P2 P5 P8 P11
      const __m128i sum =
          _mm_add_epi32(_mm_add_epi32(_mm_castps_si128(first), _mm_castps_si128(second)),
                        _mm_castps_si128(third));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * half), _mm_srai_epi32(sum, 8));
    }
  }
}

}  // namespace brisklet
