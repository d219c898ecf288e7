// SPDX-License-Identifier: GPL-3.0-or-later
// The adaptive white level and the Brightness and Contrast bars.
#include <cstdlib>

#include "encoder/encoder.h"
#include "encoder/stages.h"

namespace brisklet {

constexpr int32_t kWhite = 1020;
constexpr int32_t kWhiteLevelHysteresis = 64;  // smaller moves would make the picture pump

void EstimateWhiteLevel(EncoderState& s) {
  const int32_t T = (s.Params.W * s.Params.H) / 50;  // 2% of the picture
  int32_t n = kWhite, sum = 0;
  // Counters 0..10 are never read: a nearly black picture keeps a white level of 515.
  while (sum < T && n > 10) {
    sum += s.LumaHistogram[n];
    --n;
  }
  const int32_t candidate = n + (kWhite - n) / 2;  // halfway toward full white
  if (std::abs(candidate - s.WhiteLevel) > kWhiteLevelHysteresis) s.WhiteLevel = candidate;
}

namespace {

// Every raw value maps the same way while the three settings stay, which is
// most of the time: the two divisions per value are made once per change.
void UpdateExposureMap(EncoderState& s) {
  int32_t* key = s.ExposureMapKey;
  if (key[0] == s.WhiteLevel && key[1] == s.BrightnessOffset && key[2] == s.ContrastDivisor) return;
  for (int32_t v = 0; v <= kWhite; ++v) {
    const int32_t q = (kWhite * v) / s.WhiteLevel;
    int32_t m =
        ((q - s.BrightnessOffset) * 1024) / s.ContrastDivisor;  // may be negative: truncates
    if (m < 0) m = 0;
    if (m > kWhite) m = kWhite;
    s.ExposureMap[v] = m;
  }
  key[0] = s.WhiteLevel;
  key[1] = s.BrightnessOffset;
  key[2] = s.ContrastDivisor;
}

}  // namespace

void ApplyExposure(EncoderState& s) {
  UpdateExposureMap(s);
  for (int32_t i = 0; i < s.Params.H; ++i) {
    int32_t* row = s.CurrentPlane[i];
    for (int32_t j = 0; j < s.Params.W; ++j) row[j] = s.ExposureMap[row[j]];
  }
}

void BrightChange(EncoderState& s, int32_t brightPosition, int32_t contrPosition) {
  const int32_t a = 1028 - contrPosition;  // 4..1028: the slope around mid-gray is 512 / a
  s.ContrastDivisor = 2 * a;
  s.BrightnessOffset = 1024 - brightPosition - a;
}

}  // namespace brisklet
