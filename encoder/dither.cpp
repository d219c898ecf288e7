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

// LevelTable[(v + T) / 73] for every sum of a value and a temporal term,
// -47..1068, offset by 47; a negative sum truncates to index 0.
struct SumLevelLookup {
  static constexpr int32_t kOffset = 47;
  int32_t Level[1020 + 48 + kOffset + 1];
  constexpr SumLevelLookup() : Level() {
    for (int32_t sum = -kOffset; sum <= 1020 + 48; ++sum)
      Level[sum + kOffset] = LevelTable[sum / 73];
  }
};
constexpr SumLevelLookup kSumLevel;

// Besides the spatial error, each pixel keeps a temporal term from one tick to
// the next that holds it at the level it had, so that a value hovering at the
// border between two levels does not flicker.
//
// Each pixel waits for the share of its left neighbour, so a row is one long
// chain. Two rows are therefore worked side by side, the lower one two pixels
// behind, where everything it reads from the upper one is already final: the
// processor overlaps the two chains. The shares for the next row are summed in
// registers and each of its cells is stored once it is whole.
struct FloydSteinbergRow {
  const int32_t* shown;
  int32_t* here;   // this row: read, and the s7 shares
  int32_t* below;  // the next row: s1 assigned, s5 and s3 added
  int32_t* temporal;
  uint8_t* levels;
  bool firstRow;           // row 0 starts each cell right of [0][0] from zero
  int32_t fromAbove;       // what the rows above left in the current pixel's cell
  int32_t carry = 0;       // s7 of the pixel to the left
  int32_t belowHere = 0;   // the cell below the current pixel, waiting for s3
  int32_t belowRight = 0;  // the cell below its right neighbour, waiting for s5 and s3
};

FloydSteinbergRow StartRow(EncoderState& s, int32_t i) {
  return {s.ShownPlane[i],
          s.DiffusionErrorPlane[i],
          s.DiffusionErrorPlane[i + 1],
          s.TemporalErrorPlane[i],
          s.GrayLevelIndex[i],
          i == 0,
          s.DiffusionErrorPlane[i][0]};
}

template <bool kFirstColumn>
inline void DitherPixel(FloydSteinbergRow& row, int32_t j) {
  auto& [shown, here, below, temporal, levels, firstRow, fromAbove, carry, belowHere, belowRight] =
      row;
  const int32_t v = Clamp(shown[j] + fromAbove + carry);
  const int32_t L = kSumLevel.Level[v + temporal[j] + SumLevelLookup::kOffset];
  levels[j] = static_cast<uint8_t>(L / kGrayLevelStep);
  const int32_t e = v - L;  // against v, without the temporal term
  temporal[j] = (4 * L - 4 * v) / 10;
  // Arithmetic shifts floor; s1 takes the rest so the shares add up to e.
  const int32_t s7 = (7 * e) >> 4, s5 = (5 * e) >> 4, s3 = (3 * e) >> 4;
  const int32_t s1 = e - s7 - s5 - s3;
  fromAbove = firstRow ? 0 : here[j + 1];
  here[j + 1] = fromAbove + s7;
  carry = s7;
  if constexpr (kFirstColumn) {
    belowHere = s5;  // assigned; s3 falls off the left edge
  } else {
    below[j - 1] = belowHere + s3;
    belowHere = belowRight + s5;
  }
  belowRight = s1;
}

// Shares into column W and row H are never read.
inline void FinishRow(FloydSteinbergRow& row, int32_t W) {
  row.below[W - 1] = row.belowHere;
  row.below[W] = row.belowRight;
}

// The lower row reads the cell of column j + 1 after its pixel j, and the
// upper row finishes that cell with its pixel j + 2 (column 0's cell with its
// pixel 1, the last two with FinishRow).
constexpr int32_t kLowerRowLag = 2;

void DitherFloydSteinberg(EncoderState& s, int32_t W, int32_t H) {
  for (int32_t i = 0; i < H; i += 2) {  // H is a multiple of 4
    FloydSteinbergRow upper = StartRow(s, i);
    FloydSteinbergRow lower = StartRow(s, i + 1);
    DitherPixel<true>(upper, 0);
    DitherPixel<false>(upper, 1);
    lower.fromAbove = lower.here[0];  // final now
    DitherPixel<false>(upper, kLowerRowLag);
    DitherPixel<true>(lower, 0);
    for (int32_t j = kLowerRowLag + 1; j < W; ++j) {
      DitherPixel<false>(upper, j);
      DitherPixel<false>(lower, j - kLowerRowLag);
    }
    FinishRow(upper, W);
    DitherPixel<false>(lower, W - 2);
    DitherPixel<false>(lower, W - 1);
    FinishRow(lower, W);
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
    default:
      DitherFloydSteinberg(s, W, H);
      break;
  }
  FillPreviewImage(s, W, H);
}

}  // namespace brisklet
