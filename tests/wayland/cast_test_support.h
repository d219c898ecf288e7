// SPDX-License-Identifier: GPL-3.0-or-later
// What the Wayland tests share: the native window they record, in a
// program of its own, and the pictures it paints.
#pragma once

#include <QPoint>
#include <QProcess>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace brisklet::test {

class WaylandRig;
extern WaylandRig* Rig;

// The native window, in a program of its own on Qt's wayland platform.
class PatternProgram {
 public:
  // Starts it and waits until sway's rule has placed it.
  bool Start(std::string& problem);
  ~PatternProgram();
  // Paints the picture of tick k.
  void Show(int k);
  // Moves it to layout pixel p; false if sway did not put it there.
  bool MoveTo(QPoint p);
  // Its top-left pixel in the layout: where sway's rule put it, or the last move.
  QPoint Place() const { return TopLeft; }

  // Where sway has the window in the layout, or a null rectangle.
  static QRect PlaceInSway();

 private:
  QProcess Process;
  QPoint TopLeft;
};

// The picture the native window, at layout pixel windowAt, painted at tick
// k, seen through a hole of w by h pixels at origin: blue, green, red, rows
// from the top.
std::vector<uint8_t> Painted(int k, QPoint origin, int w, int h, QPoint windowAt);

// Moves the frame window, as the user drags it, so that its hole's top-left
// lies at layout pixel p.
void PlaceHole(QPoint p);

// A whole movie: the header and whole records only, at least atLeast of them.
void ExpectWholeRecords(const QString& path, size_t atLeast);

}  // namespace brisklet::test
