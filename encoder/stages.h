// The stages of the frame tick, in the order FrameTick calls them, and the
// tables they share. Internal to the encoder; the shell and the tools use encoder.h.
#pragma once

#include <cstdint>

#include "encoder/encoder_state.h"

namespace brisklet {

// Grab -> CurrentPlane, and LumaHistogram of the raw values.
void SampleLuminance(EncoderState& s);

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
extern const int32_t LevelTable[16];
extern const int32_t OrderedLevelTable[9];
extern const int32_t OrderedMatrix[3][3];
// [level index][subframe 0..3][parity (row + column) % 2]: 1 is a dark pixel.
extern const uint8_t SubframePatternTable[8][4][2];

}  // namespace brisklet
