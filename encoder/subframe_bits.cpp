// SPDX-License-Identifier: GPL-3.0-or-later
// The four 1-bit subframes of a pair. The phone alternates them, so a pixel's
// gray comes from the subframes in which it is dark and from the checkerboard
// parity of its place.
#include <cstring>

#include "encoder/stages.h"

namespace brisklet {

// [level][subframe][parity]; 1 is dark. Dark bits by level: 8, 6, 5, 5, 3, 3, 2, 0.
// constexpr, so that kPairBits below is worked out from it at compile time.
constexpr uint8_t SubframePatternTable[8][4][2] = {
    {{1, 1}, {1, 1}, {1, 1}, {1, 1}},  // 0 black
    {{1, 1}, {0, 1}, {1, 1}, {1, 0}},  // 1
    {{1, 1}, {0, 1}, {1, 0}, {0, 1}},  // 2
    {{1, 0}, {0, 1}, {0, 1}, {1, 1}},  // 3
    {{1, 0}, {0, 1}, {0, 1}, {0, 0}},  // 4
    {{0, 0}, {1, 0}, {0, 1}, {1, 0}},  // 5
    {{0, 0}, {1, 0}, {0, 0}, {0, 1}},  // 6
    {{0, 0}, {0, 0}, {0, 0}, {0, 0}},  // 7 white
};

void ClearSubframeBuffers(EncoderState& s) { std::memset(s.Subframe, 0, sizeof s.Subframe); }

namespace {

// The bits of two neighbouring pixels at once, the left one at an even column:
// for the tick's first subframe in bits 3 and 2, for its second in bits 1 and 0,
// the left pixel the higher bit of each pair. [phase][row parity][8 * left level + right level].
// Since the rectangle's left edge is a multiple of 8, the left pixel of a pair
// always has the parity of the row.
struct PairBits {
  uint8_t Bits[2][2][64];
  constexpr PairBits() : Bits() {
    for (int phase = 0; phase < 2; ++phase)
      for (int rowParity = 0; rowParity < 2; ++rowParity)
        for (int left = 0; left < 8; ++left)
          for (int right = 0; right < 8; ++right) {
            const auto& l = SubframePatternTable[left];
            const auto& r = SubframePatternTable[right];
            const int a = 2 * phase, b = a + 1;  // subframes 1 and 2, or 3 and 4
            Bits[phase][rowParity][8 * left + right] =
                static_cast<uint8_t>(l[a][rowParity] << 3 | r[a][1 - rowParity] << 2 |
                                     l[b][rowParity] << 1 | r[b][1 - rowParity]);
          }
  }
};
constexpr PairBits kPairBits;

}  // namespace

void SetSubframeBits(EncoderState& s) {
  const Rect r = s.ChangeRect;
  const int first = s.Phase == 0 ? 0 : 2;  // subframes 1 and 2, or 3 and 4
  uint8_t* a = s.Subframe[first];
  uint8_t* b = s.Subframe[first + 1];
  const int32_t rowBytes = r.Width / 8;
  for (int32_t i = r.Top; i < r.Top + r.Height; ++i) {
    const uint8_t* levels = s.GrayLevelIndex[i] + r.Left;
    const uint8_t* pairBits = kPairBits.Bits[s.Phase][i & 1];
    uint8_t* rowA = a + (i - r.Top) * rowBytes;
    uint8_t* rowB = b + (i - r.Top) * rowBytes;
    for (int32_t x = 0; x < rowBytes; ++x, levels += 8) {
      uint32_t bitsA = 0, bitsB = 0;
      for (int32_t k = 0; k < 8; k += 2) {
        const uint32_t bits = pairBits[8 * levels[k] + levels[k + 1]];
        bitsA = bitsA << 2 | bits >> 2;
        bitsB = bitsB << 2 | (bits & 3);
      }
      rowA[x] = static_cast<uint8_t>(rowA[x] | bitsA);
      rowB[x] = static_cast<uint8_t>(rowB[x] | bitsB);
    }
  }
}

}  // namespace brisklet
