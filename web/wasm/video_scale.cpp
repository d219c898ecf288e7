// SPDX-License-Identifier: GPL-3.0-or-later
// A decoded video picture (the planes of a WebCodecs VideoFrame) scaled into
// the grab as brisklet-convert's scaler does it: each plane averaged over
// the area that a scaled pixel covers, in the video's own colours, then
// turned into blue, green, red with the matrix and range the video
// declares, and placed by the fit plan.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "convert/video_fit.h"
#include "encoder/encoder_state.h"
#include "web/wasm/web_api.h"

namespace brisklet {
namespace {

// Where scaled sample i of count begins and ends in the source: it covers
// [from + i * step, from + (i + 1) * step), step = length / count, and a
// sample covering less than one source sample takes the one under its
// centre. Clamped to the source's limit samples.
struct Span {
  double Begin, End;
};
std::vector<Span> AreaSpans(double from, double length, int count, int limit) {
  std::vector<Span> spans(static_cast<size_t>(count));
  const double step = length / count;
  for (int i = 0; i < count; ++i) {
    double a = from + i * step, b = a + step;
    if (step < 1) a = std::floor((a + b) / 2), b = a + 1;
    a = std::clamp(a, 0.0, limit - 1.0);
    b = std::clamp(b, a + 1e-9, static_cast<double>(limit));
    spans[static_cast<size_t>(i)] = {a, b};
  }
  return spans;
}

// The integral of samples from 0 to x (0 <= x <= n), from their running
// sums (sums[k] holds samples 0..k-1): whole samples, then the part of the
// one that x falls in.
double IntegralTo(const std::vector<double>& sums, const float* samples, int n, double x) {
  const int whole = std::min(static_cast<int>(x), n);
  const double part = x - whole;
  return sums[static_cast<size_t>(whole)] + (part > 0 ? part * samples[whole] : 0.0);
}

// Adds the source row line (step bytes between samples), weighted, to sum.
void AddRow(const uint8_t* line, int step, int count, float weight, float* sum) {
  if (step == 1) {
    for (int x = 0; x < count; ++x) sum[x] += weight * line[x];
  } else {
    for (int x = 0; x < count; ++x) sum[x] += weight * line[x * step];
  }
}

// Whole source rows of adjacent samples summed eight at a time in two
// 64-bit words of four 16-bit sums each: even[i] holds samples 8i, 8i + 2,
// 8i + 4 and 8i + 6, odd[i] the samples between. Most rows that a scaled
// row covers are whole, and integer sums of eight samples at once cost the
// scaler far less than weighting each sample. The sums go to the row's own
// before 257 rows could overflow them.
class WholeRows {
 public:
  explicit WholeRows(int count) : count_(count), words_(count / 8) {
    even_.assign(static_cast<size_t>(words_), 0);
    odd_.assign(static_cast<size_t>(words_), 0);
  }

  void Add(const uint8_t* line, float* sum) {
    constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
    for (int i = 0; i < words_; ++i) {
      uint64_t w;
      std::memcpy(&w, line + 8 * i, 8);
      even_[static_cast<size_t>(i)] += w & kLow;
      odd_[static_cast<size_t>(i)] += (w >> 8) & kLow;
    }
    // The samples past the last whole word, one at a time.
    for (int x = 8 * words_; x < count_; ++x) sum[x] += line[x];
    if (++rows_ == 256) AddTo(sum);
  }

  // Adds the rows summed so far to sum, and starts again from none.
  void AddTo(float* sum) {
    if (rows_ == 0) return;
    for (int i = 0; i < words_; ++i) {
      uint64_t& e = even_[static_cast<size_t>(i)];
      uint64_t& o = odd_[static_cast<size_t>(i)];
      float* to = sum + 8 * i;
      for (int k = 0; k < 4; ++k) {
        to[2 * k] += static_cast<float>((e >> (16 * k)) & 0xFFFFu);
        to[2 * k + 1] += static_cast<float>((o >> (16 * k)) & 0xFFFFu);
      }
      e = o = 0;
    }
    rows_ = 0;
  }

 private:
  int count_, words_;
  int rows_ = 0;
  std::vector<uint64_t> even_, odd_;
};

// One plane (step bytes between samples, for interleaved chroma) averaged
// over the areas of outWidth by outHeight scaled samples of the source
// rectangle. Each scaled row first sums the source rows it covers (the end
// rows by the part covered), then averages that sum across with running
// sums, so the cost is about one addition a source sample whatever the
// scale.
void ScalePlane(const uint8_t* plane, int stride, int step, int planeWidth, int planeHeight,
                double left, double top, double width, double height, int outWidth, int outHeight,
                std::vector<float>& out) {
  const std::vector<Span> across = AreaSpans(left, width, outWidth, planeWidth);
  const std::vector<Span> down = AreaSpans(top, height, outHeight, planeHeight);
  const int columnFirst = static_cast<int>(across.front().Begin);
  const int columnEnd = std::min(static_cast<int>(std::ceil(across.back().End)), planeWidth);
  const int columns = columnEnd - columnFirst;
  static std::vector<float> rowSum;
  static std::vector<double> sums;
  rowSum.resize(static_cast<size_t>(columns));
  sums.resize(static_cast<size_t>(columns) + 1);
  out.resize(static_cast<size_t>(outWidth) * outHeight);
  WholeRows whole(columns);
  for (int y = 0; y < outHeight; ++y) {
    const Span& d = down[static_cast<size_t>(y)];
    std::fill(rowSum.begin(), rowSum.end(), 0.0f);
    const int rowEnd = std::min(static_cast<int>(std::ceil(d.End)), planeHeight);
    for (int r = static_cast<int>(d.Begin); r < rowEnd; ++r) {
      const double covered = std::min(d.End, r + 1.0) - std::max(d.Begin, static_cast<double>(r));
      const uint8_t* line =
          plane + static_cast<size_t>(r) * stride + static_cast<size_t>(columnFirst) * step;
      if (covered >= 1 && step == 1)
        whole.Add(line, rowSum.data());
      else if (covered > 0)
        AddRow(line, step, columns, static_cast<float>(covered), rowSum.data());
    }
    whole.AddTo(rowSum.data());
    double sum = 0;
    sums[0] = 0;
    for (int x = 0; x < columns; ++x) sums[static_cast<size_t>(x) + 1] = sum += rowSum[x];
    const double area = d.End - d.Begin;
    float* to = out.data() + static_cast<size_t>(y) * outWidth;
    for (int x = 0; x < outWidth; ++x) {
      const Span& s = across[static_cast<size_t>(x)];
      const double a = s.Begin - columnFirst, b = s.End - columnFirst;
      to[x] = static_cast<float>((IntegralTo(sums, rowSum.data(), columns, b) -
                                  IntegralTo(sums, rowSum.data(), columns, a)) /
                                 ((b - a) * area));
    }
  }
}

// Kr and Kb of the matrices: 0 BT.601 (also for a video that names none), 1 BT.709, 2 BT.2020.
constexpr double kKr[3] = {0.299, 0.2126, 0.2627};
constexpr double kKb[3] = {0.114, 0.0722, 0.0593};

uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace
}  // namespace brisklet

using namespace brisklet;

extern "C" {

// The grab from a picture of planes: luma at y (width by height), chroma at
// u and v subsampled by shiftX and shiftY (powers of two as shifts), step
// bytes between chroma samples (2 for interleaved NV12). The source
// rectangle, scaled size and target come from the last bw_plan_fit.
EMSCRIPTEN_KEEPALIVE void bw_place_yuv(const uint8_t* y, int yStride, const uint8_t* u,
                                       const uint8_t* v, int uvStride, int uvStep, int width,
                                       int height, int shiftX, int shiftY, int matrix,
                                       int fullRange, int quarterTurns, int gridWidth,
                                       int gridHeight) {
  const FitPlan& plan = CurrentFitPlan();
  const int w = plan.ScaledWidth, h = plan.ScaledHeight;
  if (w <= 0 || h <= 0 || w * h * 3 > kCaptureBufferSize) return;
  const PixelRect& s = plan.Source;
  static std::vector<float> luma, cb, cr;
  ScalePlane(y, yStride, 1, width, height, s.Left, s.Top, s.Width, s.Height, w, h, luma);
  const int cw = (width + (1 << shiftX) - 1) >> shiftX, ch = (height + (1 << shiftY) - 1) >> shiftY;
  const double fx = 1.0 / (1 << shiftX), fy = 1.0 / (1 << shiftY);
  ScalePlane(u, uvStride, uvStep, cw, ch, s.Left * fx, s.Top * fy, s.Width * fx, s.Height * fy, w,
             h, cb);
  ScalePlane(v, uvStride, uvStep, cw, ch, s.Left * fx, s.Top * fy, s.Width * fx, s.Height * fy, w,
             h, cr);
  const int m = matrix >= 0 && matrix < 3 ? matrix : 0;
  const double kr = kKr[m], kb = kKb[m], kg = 1 - kr - kb;
  const double yScale = fullRange ? 1.0 : 255.0 / 219.0, yOffset = fullRange ? 0 : 16;
  const double cScale = fullRange ? 1.0 : 255.0 / 224.0;
  static uint8_t scaled[kCaptureBufferSize];
  for (int i = 0; i < w * h; ++i) {
    const double Y = (luma[i] - yOffset) * yScale;
    const double Pb = (cb[i] - 128) * cScale, Pr = (cr[i] - 128) * cScale;
    const double R = Y + 2 * (1 - kr) * Pr;
    const double B = Y + 2 * (1 - kb) * Pb;
    const double G = (Y - kr * R - kb * B) / kg;
    scaled[3 * i] = Clamp8(B), scaled[3 * i + 1] = Clamp8(G), scaled[3 * i + 2] = Clamp8(R);
  }
  PlacePicture(scaled, w * 3, plan, quarterTurns, GrabBuffer(), gridWidth, gridHeight);
}

}  // extern "C"
