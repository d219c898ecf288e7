// SPDX-License-Identifier: GPL-3.0-or-later
#include "capture/qt_screen_grab.h"

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cstring>
#include <memory>

namespace brisklet {

// Copies the screen area under the window's hole into a packed three-byte-per-pixel buffer through
// Qt. The maker hands over its grab through done before it returns, and Grab then runs start to
// finish on each call.
bool MakeQtScreenGrab(HoleWindow& window, FrameSourceMade& done) {
  done(std::unique_ptr<FrameSource>(std::make_unique<QtScreenGrab>(window)));
  return true;
}

GrabResult QtScreenGrab::Grab(const MovieParams& params, uint8_t* captureBuffer) {
  const int w = params.W * params.ZoomFactor;
  const int h = params.H * params.ZoomFactor;
  Window.Raise();
  // Blackening comes before the early returns, so a missing screen or an empty grab still gives a
  // defined picture.
  std::memset(captureBuffer, 0, static_cast<size_t>(w) * h * 3);
  QScreen* screen = Window.Screen();
  if (!screen) return GrabResult::Picture;
  const QRect hole = Window.LogicalHole();
  // The grab counts from the screen's own corner: a hole at x 2000 on a screen starting at 1920 is
  // grabbed at 80.
  const QPoint origin = hole.topLeft() - screen->geometry().topLeft();
  const QImage image = screen->grabWindow(0, origin.x(), origin.y(), hole.width(), hole.height())
                           .toImage()
                           .convertToFormat(QImage::Format_RGB32)
                           .scaled(w, h);
  if (image.isNull()) return GrabResult::Picture;
  for (int y = 0; y < h; ++y) {
    // The RGB32 conversion makes this cast valid, and the scaling guarantees w by h pixels.
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    uint8_t* out = captureBuffer + static_cast<size_t>(y) * w * 3;
    for (int x = 0; x < w; ++x, out += 3) {
      out[0] = static_cast<uint8_t>(qBlue(line[x]));
      out[1] = static_cast<uint8_t>(qGreen(line[x]));
      out[2] = static_cast<uint8_t>(qRed(line[x]));
    }
  }
  return GrabResult::Picture;
}

}  // namespace brisklet
