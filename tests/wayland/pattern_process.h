// SPDX-License-Identifier: GPL-3.0-or-later
// The native window the desktop tests and benchmarks record
// (pattern_window.cpp), in a program of its own on Qt's wayland platform.
// A QObject, so that a benchmark can keep it as the picture under the hole.
#pragma once

#include <QObject>
#include <QProcess>
#include <QStringList>
#include <string>

namespace brisklet::test {

class PatternProcess : public QObject {
 public:
  // Starts it; args as pattern_window.cpp takes them ("--animate"). False,
  // with the reason, if it did not start.
  bool Start(std::string& problem, const QStringList& args = {});
  // Ends it through its input, or by force.
  ~PatternProcess() override;
  // Paints the picture of tick k.
  void Show(int k);

 private:
  QProcess Process;
};

}  // namespace brisklet::test
