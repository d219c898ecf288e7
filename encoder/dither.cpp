// SPDX-License-Identifier: GPL-3.0-or-later
// ShownPlane to the eight gray levels of the phone, by "None", "Ordered" or
// "Floyd-Steinberg". One pass over the whole picture at every tick, rows from
// the top, each row from the left: the error shares depend on that order.
#include "encoder/stages.h"

namespace brisklet {

namespace {

inline int32_t Clamp(int32_t v) { return v < 0 ? 0 : (v > 1020 ? 1020 : v); }

// The level index of a value under "None" and "Ordered", by multiplication
// instead of division and table, so that the compiler can run whole rows on
// vectors. v * 898 >> 16 is v / 73 and x * 482 >> 16 is x / 136 for every x
// these methods meet; the static_assert below holds them to the tables.
constexpr int32_t NoneLevelIndex(int32_t v) {
  const int32_t index = (((v * 898) >> 16) + 1) >> 1;  // LevelTable[v / 73] / 146
  return index < 7 ? index : 7;
}
constexpr int32_t OrderedLevelIndex(int32_t v, int32_t offset) {
  const int32_t index = ((v + offset) * 482) >> 16;  // (v + 15 M) / 136
  return index < 7 ? index : 7;
}
constexpr bool LevelIndexesMatchTables() {
  for (int32_t v = 0; v <= 1020; ++v) {
    if (NoneLevelIndex(v) != LevelTable[v / 73] / kGrayLevelStep) return false;
    for (int32_t M = 0; M < 9; ++M)
      if (OrderedLevelIndex(v, 15 * M) != OrderedLevelTable[(v + 15 * M) / 136] / kGrayLevelStep)
        return false;
  }
  return true;
}
static_assert(LevelIndexesMatchTables());

// 15 * OrderedMatrix[row % 3][column % 3] for every column, by row % 3.
struct OrderedOffsets {
  int32_t Offset[3][kMaxWidth];
  constexpr OrderedOffsets() : Offset() {
    for (int r = 0; r < 3; ++r)
      for (int j = 0; j < kMaxWidth; ++j) Offset[r][j] = 15 * OrderedMatrix[r][j % 3];
  }
};
constexpr OrderedOffsets kOrderedOffsets;

// "None" and "Ordered" never write DiffusionErrorPlane, which BeginMovie zeroed,
// so adding it leaves the value as it is.
void DitherNone(EncoderState& s, int32_t W, int32_t H) {
  for (int32_t i = 0; i < H; ++i) {
    const int32_t* shown = s.ShownPlane[i];
    const int32_t* diff = s.DiffusionErrorPlane[i];
    uint8_t* levels = s.GrayLevelIndex[i];
    for (int32_t j = 0; j < W; ++j)
      levels[j] = static_cast<uint8_t>(NoneLevelIndex(Clamp(shown[j] + diff[j])));
  }
}

void DitherOrdered(EncoderState& s, int32_t W, int32_t H) {
  for (int32_t i = 0; i < H; ++i) {
    const int32_t* shown = s.ShownPlane[i];
    const int32_t* diff = s.DiffusionErrorPlane[i];
    uint8_t* levels = s.GrayLevelIndex[i];
    const int32_t* offset = kOrderedOffsets.Offset[i % 3];
    for (int32_t j = 0; j < W; ++j)
      levels[j] = static_cast<uint8_t>(OrderedLevelIndex(Clamp(shown[j] + diff[j]), offset[j]));
  }
}

// Besides the spatial error, each pixel keeps a temporal term from one tick to
// the next that holds it at the level it had, so that a value hovering at the
// border between two levels does not flicker.
void DitherFloydSteinberg(EncoderState& s, int32_t W, int32_t H) {
  auto& d = s.DiffusionErrorPlane;
  for (int32_t i = 0; i < H; ++i)
    for (int32_t j = 0; j < W; ++j) {
      const int32_t v = Clamp(s.ShownPlane[i][j] + d[i][j]);
      // A negative sum truncates to index 0, black.
      const int32_t L = LevelTable[(v + s.TemporalErrorPlane[i][j]) / 73];
      s.GrayLevelIndex[i][j] = static_cast<uint8_t>(L / kGrayLevelStep);
      const int32_t e = v - L;  // against v, without the temporal term
      s.TemporalErrorPlane[i][j] = (4 * L - 4 * v) / 10;
      // Arithmetic shifts floor; s1 takes the rest so the shares add up to e.
      const int32_t s7 = (7 * e) >> 4, s5 = (5 * e) >> 4, s3 = (3 * e) >> 4;
      const int32_t s1 = e - s7 - s5 - s3;
      // Row 0 starts each cell right of [0][0] from zero. Shares into column W
      // and row H are never read.
      if (i == 0) d[i][j + 1] = 0;
      d[i][j + 1] += s7;
      d[i + 1][j + 1] = s1;
      if (j == 0) {
        d[i + 1][j] = s5;  // s3 falls off the left edge
      } else {
        d[i + 1][j] += s5;
        d[i + 1][j - 1] += s3;
      }
    }
}

// Three equal bytes a pixel, GrayLevel / 4: 0, 36, 73, ... 255.
BRISKLET_VECTOR_CLONES void FillPreviewRow(const uint8_t* __restrict levels, int32_t W,
                                           uint8_t* __restrict px) {
  for (int32_t j = 0; j < W; ++j) {
    const uint8_t gray = static_cast<uint8_t>((levels[j] * kGrayLevelStep) >> 2);
    px[3 * j] = px[3 * j + 1] = px[3 * j + 2] = gray;
  }
}

void FillPreviewImage(EncoderState& s, int32_t W, int32_t H) {
  for (int32_t i = 0; i < H; ++i)
    FillPreviewRow(s.GrayLevelIndex[i], W, s.PreviewImage + 3 * W * i);
}

}  // namespace

void DitherPicture(EncoderState& s) {
  const int32_t W = s.Params.W, H = s.Params.H;
  switch (s.Params.DitherMethod) {
    case kDitherNone:
      DitherNone(s, W, H);
      break;
    case kDitherOrdered:
      DitherOrdered(s, W, H);
      break;
    case kDitherFloydSteinberg:
      DitherFloydSteinberg(s, W, H);
      break;
  }
  FillPreviewImage(s, W, H);
}

}  // namespace brisklet
