// A decoded video picture (the planes of a WebCodecs VideoFrame) scaled into
// the grab as brisklet-convert's scaler does it: each plane averaged over
// the area that a scaled pixel covers, in the video's own colours, then
// turned into blue, green, red with the matrix and range the video
// declares, and placed by the fit plan.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "convert/video_fit.h"
#include "encoder/encoder_state.h"

extern "C" uint8_t* bw_grab_buffer();
extern "C" int bw_plan(int which);

namespace brisklet {
namespace {

// The source samples that one scaled sample averages, and their weights.
struct Taps {
  std::vector<int> First;      // per scaled sample
  std::vector<int> Count;      // per scaled sample
  std::vector<float> Weights;  // Count of them per scaled sample, back to back
};

// Scaled sample i of count covers [from + i * step, from + (i + 1) * step)
// of the source, step = length / count; a sample covering less than one
// source sample takes the one under its centre.
Taps AreaTaps(double from, double length, int count, int limit) {
  Taps t;
  const double step = length / count;
  for (int i = 0; i < count; ++i) {
    double a = from + i * step, b = a + step;
    if (step < 1) {
      const double centre = (a + b) / 2;
      a = std::floor(centre), b = a + 1;
    }
    const int first = std::clamp(static_cast<int>(std::floor(a)), 0, limit - 1);
    const int last = std::clamp(static_cast<int>(std::ceil(b)) - 1, first, limit - 1);
    t.First.push_back(first);
    t.Count.push_back(last - first + 1);
    double sum = 0;
    const size_t start = t.Weights.size();
    for (int k = first; k <= last; ++k) {
      const double w = std::max(0.0, std::min<double>(b, k + 1) - std::max<double>(a, k));
      t.Weights.push_back(static_cast<float>(w));
      sum += w;
    }
    for (size_t k = start; k < t.Weights.size(); ++k)
      t.Weights[k] = sum > 0 ? static_cast<float>(t.Weights[k] / sum) : 1.0f / t.Count.back();
  }
  return t;
}

// One plane (step bytes between samples, for interleaved chroma) scaled to
// width by height over the source rectangle, as floats.
void ScalePlane(const uint8_t* plane, int stride, int step, int planeWidth, int planeHeight,
                double left, double top, double width, double height, int outWidth, int outHeight,
                std::vector<float>& out) {
  const Taps across = AreaTaps(left, width, outWidth, planeWidth);
  const Taps down = AreaTaps(top, height, outHeight, planeHeight);
  const int rowFirst = down.First.front();
  const int rowLast = down.First.back() + down.Count.back() - 1;
  std::vector<float> rows(static_cast<size_t>(rowLast - rowFirst + 1) * outWidth);
  for (int r = rowFirst; r <= rowLast; ++r) {
    const uint8_t* line = plane + static_cast<size_t>(r) * stride;
    float* to = rows.data() + static_cast<size_t>(r - rowFirst) * outWidth;
    const float* w = across.Weights.data();
    for (int x = 0; x < outWidth; ++x) {
      float sum = 0;
      const uint8_t* p = line + across.First[x] * step;
      for (int k = 0; k < across.Count[x]; ++k, p += step) sum += *w++ * *p;
      to[x] = sum;
    }
  }
  out.assign(static_cast<size_t>(outWidth) * outHeight, 0.0f);
  const float* w = down.Weights.data();
  for (int y = 0; y < outHeight; ++y) {
    float* to = out.data() + static_cast<size_t>(y) * outWidth;
    for (int k = 0; k < down.Count[y]; ++k, ++w) {
      const float* from =
          rows.data() + static_cast<size_t>(down.First[y] + k - rowFirst) * outWidth;
      for (int x = 0; x < outWidth; ++x) to[x] += *w * from[x];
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
  FitPlan plan;
  plan.Source = {bw_plan(0), bw_plan(1), bw_plan(2), bw_plan(3)};
  plan.ScaledWidth = bw_plan(4), plan.ScaledHeight = bw_plan(5);
  plan.Target = {bw_plan(6), bw_plan(7), bw_plan(8), bw_plan(9)};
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
  PlacePicture(scaled, w * 3, plan, quarterTurns, bw_grab_buffer(), gridWidth, gridHeight);
}

}  // extern "C"
