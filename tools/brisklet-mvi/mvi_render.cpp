// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/brisklet-mvi/mvi_render.h"

#include <charconv>

namespace brisklet {

namespace {

// Turns the four light-or-dark subframes of a canvas into pictures of palette indices.
// RenderRecords applies the records in order to one canvas and hands out what ComposeFrame makes
// after each. In the blend, a pixel's index is the set of subframes in which it is dark, as
// CanvasDarkBits collects it, and the weights enter only through MakePalette; a picture therefore
// has to be shown with the palette made from the wanted weights. The separate subframe pictures
// use just the two end indices for their pixels.
bool ParseWeight(const char* first, const char* last, int& value) {
  // from_chars takes no leading space or plus sign and fails on an empty range, so ":1" is
  // refused; the test of end refuses trailing characters, as in "2x".
  const auto [end, ec] = std::from_chars(first, last, value);
  return ec == std::errc{} && end == last && value >= 0 && value <= kMaxWeight;
}

// subframe counts from 0 here, so the even ones, 0 and 2, are the first of their tick.
int SubframeWeight(int subframe, const SubframeWeights& w) {
  return subframe % 2 == 0 ? w.First : w.Second;
}

// Scales a movie-pixel rectangle and draws its border just inside it.
void DrawOutline(IndexedImage& image, int originX, const RecordRect& r, int scale) {
  // Both ends are inclusive, hence the - 1: Left 2, Width 3 and scale 4 at originX 0 give columns
  // 8 to 19, which is 12 pixels.
  const int x0 = originX + r.Left * scale, x1 = originX + (r.Left + r.Width) * scale - 1;
  const int y0 = r.Top * scale, y1 = (r.Top + r.Height) * scale - 1;
  // Writes without a bounds check, so callers must have had a yes from OutlineFits for this
  // rectangle.
  auto put = [&](int x, int y) {
    image.Pixels[static_cast<size_t>(y) * image.Width + x] = kOutlineIndex;
  };
  for (int x = x0; x <= x1; ++x) put(x, y0), put(x, y1);
  for (int y = y0; y <= y1; ++y) put(x0, y), put(x1, y);
}

// A null rectangle simply does not fit. An empty one is refused too, since its last column or row
// would lie before its first.
bool OutlineFits(const SubframeCanvas& canvas, const RecordRect* r) {
  return r != nullptr && r->Left >= 0 && r->Top >= 0 && r->Width > 0 && r->Height > 0 &&
         r->Left + r->Width <= canvas.Width && r->Top + r->Height <= canvas.Height;
}

// Copies a Width by Height picture of indices into image at originX, enlarged.
void PutScaled(IndexedImage& image, int originX, const std::vector<uint8_t>& picture, int width,
               int height, int scale) {
  for (int y = 0; y < height * scale; ++y) {
    // Whole-number division repeats each source row scale times, and x / scale does the same along
    // the row. The image must have room for width * scale columns from originX.
    const uint8_t* from = picture.data() + static_cast<size_t>(y / scale) * width;
    uint8_t* to = image.Pixels.data() + static_cast<size_t>(y) * image.Width + originX;
    for (int x = 0; x < width * scale; ++x) to[x] = from[x / scale];
  }
}

IndexedImage BlankImage(int width, int height, uint8_t fill) {
  IndexedImage image;
  image.Width = width;
  image.Height = height;
  image.Pixels.assign(static_cast<size_t>(width) * height, fill);
  return image;
}

// Uses the end indices of the blend, which come out as 255 and 0 under any valid weights, so these
// pictures share its palette.
std::vector<uint8_t> SubframePicture(const SubframeCanvas& canvas, int subframe) {
  std::vector<uint8_t> picture(static_cast<size_t>(canvas.Width) * canvas.Height);
  for (int y = 0; y < canvas.Height; ++y) {
    for (int x = 0; x < canvas.Width; ++x) {
      picture[static_cast<size_t>(y) * canvas.Width + x] =
          CanvasPixelDark(canvas, subframe, x, y) ? kAllDark : kAllLight;
    }
  }
  return picture;
}

}  // namespace

Result<SubframeWeights> ParseWeights(const std::string& text) {
  const Failure wrong{"A:B, whole numbers from 0 to " + std::to_string(kMaxWeight) +
                      ", not both 0"};
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return wrong;
  SubframeWeights w;
  const char* s = text.data();
  // Splits at the first colon only, so "2:3:4" fails because "3:4" is not a whole number.
  if (!ParseWeight(s, s + colon, w.First) ||
      !ParseWeight(s + colon + 1, s + text.size(), w.Second)) {
    return wrong;
  }
  // BlendShade divides by the total of the weights, so a pair of zeros must not get through.
  if (w.First + w.Second == 0) return wrong;
  return w;
}

uint8_t BlendShade(int darkBits, const SubframeWeights& weights) {
  int light = 0, total = 0;
  for (int k = 0; k < 4; ++k) {
    total += SubframeWeight(k, weights);
    if (((darkBits >> k) & 1) == 0) light += SubframeWeight(k, weights);
  }
  // Adding total to the doubled fraction rounds to nearest, with halves going up. At 2:1 a pixel
  // dark only in subframe 2 has light 5 of total 6: (2550 + 6) / 12 = 213, for an exact 212.5.
  return static_cast<uint8_t>((255 * 2 * light + total) / (2 * total));
}

Palette MakePalette(const SubframeWeights& weights) {
  Palette palette{};
  for (int bits = 0; bits < 16; ++bits) {
    const uint8_t v = BlendShade(bits, weights);
    palette[bits] = Rgb{v, v, v};
  }
  palette[kOutlineIndex] = kOutlineColor;
  palette[kGapIndex] = kGapColour;
  return palette;
}

void CanvasDarkBits(const SubframeCanvas& canvas, std::vector<uint8_t>& bits) {
  // Clears what a reused vector held before; the loops below only add bits.
  bits.assign(static_cast<size_t>(canvas.Width) * canvas.Height, 0);
  for (int k = 0; k < 4; ++k) {
    for (int y = 0; y < canvas.Height; ++y) {
      for (int x = 0; x < canvas.Width; ++x) {
        if (CanvasPixelDark(canvas, k, x, y)) {
          // A pixel dark in subframes 1 and 3 ends up as 1 + 4 = 5.
          bits[static_cast<size_t>(y) * canvas.Width + x] |= static_cast<uint8_t>(1 << k);
        }
      }
    }
  }
}

IndexedImage ComposeFrame(const SubframeCanvas& canvas, const RecordRect* outline,
                          const RenderOptions& options) {
  const int s = options.Scale;
  const bool drawOutline = options.Outline && OutlineFits(canvas, outline);
  if (!options.Subframes) {
    IndexedImage image = BlankImage(canvas.Width * s, canvas.Height * s, kAllLight);
    std::vector<uint8_t> bits;
    CanvasDarkBits(canvas, bits);
    PutScaled(image, 0, bits, canvas.Width, canvas.Height, s);
    if (drawOutline) DrawOutline(image, 0, *outline, s);
    return image;
  }
  const int panel = canvas.Width * s, gap = s;
  // Filled with the gap index first; the panels then cover all but the three gaps. A canvas 96
  // wide at scale 4 gives 4 * 384 + 3 * 4 = 1548 columns.
  IndexedImage image = BlankImage(4 * panel + 3 * gap, canvas.Height * s, kGapIndex);
  for (int k = 0; k < 4; ++k) {
    const int originX = k * (panel + gap);
    PutScaled(image, originX, SubframePicture(canvas, k), canvas.Width, canvas.Height, s);
    if (drawOutline) DrawOutline(image, originX, *outline, s);
  }
  return image;
}

// Ignores options.Subframes and always makes one panel, the size of the blend.
IndexedImage ComposeSubframe(const SubframeCanvas& canvas, int subframe, const RecordRect* outline,
                             const RenderOptions& options) {
  const int s = options.Scale;
  IndexedImage image = BlankImage(canvas.Width * s, canvas.Height * s, kAllLight);
  PutScaled(image, 0, SubframePicture(canvas, subframe), canvas.Width, canvas.Height, s);
  if (options.Outline && OutlineFits(canvas, outline)) DrawOutline(image, 0, *outline, s);
  return image;
}

void RenderRecords(const MovieContents& movie, const RenderOptions& options,
                   const std::function<bool(int64_t record, const IndexedImage&)>& see) {
  SubframeCanvas canvas;
  StartCanvas(canvas, movie.Header);
  for (size_t i = 0; i < movie.Records.size(); ++i) {
    const FrameRecordView& record = movie.Records[i];
    // The canvas carries over from record to record, so each must be applied, in order, before its
    // picture is made.
    ApplyFrameRecord(canvas, record);
    // The picture is a temporary: see must copy what it wants to keep after it returns.
    if (!see(static_cast<int64_t>(i), ComposeFrame(canvas, &record.Rect, options))) return;
  }
}

}  // namespace brisklet
