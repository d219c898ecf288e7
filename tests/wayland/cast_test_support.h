// SPDX-License-Identifier: GPL-3.0-or-later
// What the tests on sway share: the rig they run on, the native window
// they record as sway places it, and the frame window moved through sway.
#pragma once

#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "cast_check.h"
#include "pattern_process.h"

namespace brisklet::test {

class WaylandRig;
extern WaylandRig* Rig;

// The native window, placed by sway.
class PatternProgram {
 public:
  // Starts it and waits until sway's rule has placed it.
  bool Start(std::string& problem);
  // Paints the picture of tick k.
  void Show(int k) { Window.Show(k); }
  // Moves it to layout pixel p; false if sway did not put it there.
  bool MoveTo(QPoint p);
  // Its top-left pixel in the layout: where sway's rule put it, or the last move.
  QPoint Place() const { return TopLeft; }

  // Where sway has the window in the layout, or a null rectangle.
  static QRect PlaceInSway();

 private:
  PatternProcess Window;
  QPoint TopLeft;
};

// Moves the frame window, as the user drags it, so that its top-left lies
// at layout pixel window.
void MoveFrameWindow(QPoint window);
// The same, so that its hole's top-left lies at layout pixel p.
void PlaceHole(QPoint p);

}  // namespace brisklet::test
