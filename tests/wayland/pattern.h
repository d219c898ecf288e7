// SPDX-License-Identifier: GPL-3.0-or-later
// The picture a native Wayland window paints for the screen-cast tests: at
// tick k, a fixed colour field with a block that moves from tick to tick,
// and a marker in the window's top-left corner that says which tick it is,
// so that a test knows when the compositor's picture shows tick k.
#pragma once

#include <QRect>
#include <QRgb>

namespace brisklet::test {

// Where sway places the window (its rule in the rig), in layout pixels.
constexpr QRect kPatternPlace(300, 200, 640, 440);
constexpr int kMarkerSize = 16;

inline QRgb MarkerColour(int k) { return qRgb(k & 255, (k >> 8) & 255, 0x5a); }

// The picture at layout pixel (x, y) at tick k.
inline QRgb PatternAt(int k, int x, int y) {
  if (x < kPatternPlace.left() + kMarkerSize && y < kPatternPlace.top() + kMarkerSize) {
    return MarkerColour(k);
  }
  const int bx = 330 + (k * 7) % 150, by = 230 + (k * 5) % 90;
  if (x >= bx && x < bx + 36 && y >= by && y < by + 28) {
    return qRgb((k * 37) & 255, 255 - ((k * 11) & 255), (k * 3) & 255);
  }
  return qRgb((y * 7 + x) & 255, (x ^ y) & 255, (x * 5 + y * 3) & 255);
}

}  // namespace brisklet::test
