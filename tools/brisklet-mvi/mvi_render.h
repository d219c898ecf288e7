// SPDX-License-Identifier: GPL-3.0-or-later
// The movie as the phone shows it: the subframe canvases turned into
// pictures, either the time-weighted blend of the four subframes or the four
// 1-bit pictures side by side.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "moviefile/movie_reader.h"
#include "util/result.h"

namespace brisklet {

// How long a subframe stays on the display within its 63 ms tick: the first
// of each tick (subframes 1 and 3) against the second (subframes 2 and 4).
// The phone's timing is its own; 2:1 is the preview's guess at it.
struct SubframeWeights {
  int First = 2;   // subframes 1 and 3
  int Second = 1;  // subframes 2 and 4
};
constexpr int kMaxWeight = 1000;

// "A:B", each a whole number from 0 to kMaxWeight, not both 0; fails with
// what a good value looks like.
Result<SubframeWeights> ParseWeights(const std::string& text);

// Palette indices of a composed picture: 0..15 is the set of subframes in
// which a pixel is dark (bit k for subframe k + 1), then the two extras.
constexpr int kAllLight = 0;
constexpr int kAllDark = 15;
constexpr int kOutlineIndex = 16;  // a record's rectangle
constexpr int kGapIndex = 17;      // between the four subframe pictures
constexpr int kPaletteSize = 18;

struct Rgb {
  uint8_t R = 0, G = 0, B = 0;
};
using Palette = std::array<Rgb, kPaletteSize>;
constexpr Rgb kOutlineColor{128, 128, 255};
constexpr Rgb kGapColour{96, 96, 96};

// The shade of a pixel dark in the subframes of darkBits: the time-weighted
// share of its light subframes, 0 black to 255 white, rounded.
uint8_t BlendShade(int darkBits, const SubframeWeights& weights);
Palette MakePalette(const SubframeWeights& weights);

// One palette index a pixel, rows from the top.
struct IndexedImage {
  int Width = 0;
  int Height = 0;
  std::vector<uint8_t> Pixels;
};

struct RenderOptions {
  int Scale = 4;            // screen pixels a movie pixel, along each axis
  bool Outline = false;     // draw the record's rectangle
  bool Subframes = false;   // the four 1-bit pictures instead of the blend
  SubframeWeights Weights;  // for the blend
};
constexpr int kMaxScale = 32;

// The dark-bit set of every pixel of the canvas, Width by Height.
void CanvasDarkBits(const SubframeCanvas& canvas, std::vector<uint8_t>& bits);

// The blend, or with options.Subframes the four subframes left to right with
// a gap of one movie pixel between them; outline, when not null and asked
// for, is drawn one screen pixel wide just inside its edge.
IndexedImage ComposeFrame(const SubframeCanvas& canvas, const RecordRect* outline,
                          const RenderOptions& options);

// Subframe (0..3) alone as a 1-bit picture: kAllDark or kAllLight a pixel.
IndexedImage ComposeSubframe(const SubframeCanvas& canvas, int subframe, const RecordRect* outline,
                             const RenderOptions& options);

// Plays the movie's records onto a canvas and hands over the picture after
// each one; stops early when see returns false.
void RenderRecords(const MovieContents& movie, const RenderOptions& options,
                   const std::function<bool(int64_t record, const IndexedImage&)>& see);

}  // namespace brisklet
