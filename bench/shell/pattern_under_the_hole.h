// SPDX-License-Identifier: GPL-3.0-or-later
// The picture under the hole on the desktop tests' own desktops: their
// native window (tests/wayland/pattern_window.cpp), which the compositor
// places where the frame window comes up.
#pragma once

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <memory>
#include <string>

#include "pattern_process.h"

namespace brisklet::bench {

// The window, still or (with animate) painting a new picture at every
// frame, given a second to be placed; null if it did not start.
inline std::unique_ptr<QObject> PatternUnderTheHole(bool animate) {
  auto pattern = std::make_unique<test::PatternProcess>();
  std::string problem;
  if (!pattern->Start(problem, animate ? QStringList{"--animate"} : QStringList{})) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return nullptr;
  }
  QElapsedTimer settle;
  settle.start();
  while (settle.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
  return pattern;
}

}  // namespace brisklet::bench
