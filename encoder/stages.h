// SPDX-License-Identifier: GPL-3.0-or-later
// The stages of the frame tick, in the order FrameTick calls them, and the
// tables they share. Internal to the encoder; the shell and the tools use encoder.h.
#pragma once

#include <cstdint>

#include "encoder/encoder_state.h"

// Per-pixel loops that the compiler vectorizes only with byte shuffles, which
// the x86-64 baseline lacks: built twice, and the AVX2 copy is chosen at start
// on processors that have it.
#if defined(__GNUC__) && defined(__x86_64__) && defined(__linux__)
#define BRISKLET_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define BRISKLET_VECTOR_CLONES
#endif

namespace brisklet {

// Grab -> CurrentPlane, and LumaHistogram of the raw values.
void SampleLuminance(EncoderState& s);
// One movie row at 50% zoom from the two source rows that start at top. The
// fast form gives the same values as the portable one, on vectors where the
// processor family has them.
void SampleHalfSizeRowPortable(const uint8_t* top, int32_t W, int32_t* out);
void SampleHalfSizeRowFast(const uint8_t* top, int32_t W, int32_t* out);

// The white level from the brightest 2% of the grab, then CurrentPlane normalised in place.
void EstimateWhiteLevel(EncoderState& s);
void ApplyExposure(EncoderState& s);

// |mean of CurrentPlane - mean of ShownPlane| over the 2 by 2 block at even (x, y).
int32_t BlockDifference(const EncoderState& s, int32_t x, int32_t y);
// ChangeRect of a pair's first tick for compression level T (0..128).
void FindChangeRect(EncoderState& s, int32_t T);

// Every pixel of ShownPlane to one of eight gray levels: GrayLevelIndex and PreviewImage.
void DitherPicture(EncoderState& s);

// Subframe bitmaps of ChangeRect: 1 and 2 at a phase-0 tick, 3 and 4 at a phase-1 tick.
void ClearSubframeBuffers(EncoderState& s);
void SetSubframeBits(EncoderState& s);

// The eight gray levels, 146 apart, 0 black to 1022 white.
constexpr int32_t kGrayLevelStep = 146;
// [v / 73]: the nearest level; a value halfway between two takes the upper one.
inline constexpr int32_t LevelTable[16] = {0,   146, 146, 292, 292, 438,  438,  584,
                                           584, 730, 730, 876, 876, 1022, 1022, 1022};
// [(v + 15 * M) / 136]
inline constexpr int32_t OrderedLevelTable[9] = {0, 146, 292, 438, 584, 730, 876, 1022, 1022};
// M = [row % 3][column % 3], counted from the picture's top left pixel.
inline constexpr int32_t OrderedMatrix[3][3] = {{6, 8, 4}, {1, 0, 3}, {5, 2, 7}};
// [level index][subframe 0..3][parity (row + column) % 2]: 1 is a dark pixel.
extern const uint8_t SubframePatternTable[8][4][2];

}  // namespace brisklet
