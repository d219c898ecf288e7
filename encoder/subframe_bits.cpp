// The four 1-bit subframes of a pair. The phone alternates them, so a pixel's
// gray comes from the subframes in which it is dark and from the checkerboard
// parity of its place.
#include <cstring>

#include "encoder/stages.h"

namespace brisklet {

// [level][subframe][parity]; 1 is dark. Dark bits by level: 8, 6, 5, 5, 3, 3, 2, 0.
const uint8_t SubframePatternTable[8][4][2] = {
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

// For each level, subframe and row parity, the byte of eight pixels of that
// level: pixels at even places within a byte share the row's parity, since
// the rectangle's left edge is a multiple of 8.
struct PatternBytes {
  uint8_t Byte[8][4][2];
  constexpr PatternBytes() : Byte() {
    for (int level = 0; level < 8; ++level)
      for (int sub = 0; sub < 4; ++sub)
        for (int rowParity = 0; rowParity < 2; ++rowParity) {
          const auto& bits = SubframePatternTable[level][sub];
          Byte[level][sub][rowParity] =
              static_cast<uint8_t>((bits[rowParity] ? 0xAA : 0) | (bits[1 - rowParity] ? 0x55 : 0));
        }
  }
};
constexpr PatternBytes kPatternBytes;

}  // namespace

void SetSubframeBits(EncoderState& s) {
  const Rect r = s.ChangeRect;
  const int first = s.Phase == 0 ? 0 : 2;  // subframes 1 and 2, or 3 and 4
  uint8_t* a = s.Subframe[first];
  uint8_t* b = s.Subframe[first + 1];
  const int32_t rowBytes = r.Width / 8;
  for (int32_t i = r.Top; i < r.Top + r.Height; ++i) {
    const uint8_t* levels = s.GrayLevelIndex[i] + r.Left;
    const int rowParity = i & 1;
    uint8_t* rowA = a + (i - r.Top) * rowBytes;
    uint8_t* rowB = b + (i - r.Top) * rowBytes;
    for (int32_t x = 0; x < rowBytes; ++x, levels += 8) {
      uint8_t bitsA = 0, bitsB = 0;
      for (int32_t k = 0; k < 8; ++k) {
        const auto& pattern = kPatternBytes.Byte[levels[k]];
        const uint8_t mask = static_cast<uint8_t>(0x80 >> k);
        bitsA = static_cast<uint8_t>(bitsA | (pattern[first][rowParity] & mask));
        bitsB = static_cast<uint8_t>(bitsB | (pattern[first + 1][rowParity] & mask));
      }
      rowA[x] |= bitsA;
      rowB[x] |= bitsB;
    }
  }
}

}  // namespace brisklet
