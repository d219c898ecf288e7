// SPDX-License-Identifier: GPL-3.0-or-later
#include "pattern_process.h"

#include <QProcessEnvironment>

namespace brisklet::test {

// Runs the pattern window as a child program steered through its standard input. Start forces Qt's
// wayland platform and takes DISPLAY away; Show then sends one tick a line, and the destructor
// closes the input, which makes the window quit, and kills it after 5 s.
bool PatternProcess::Start(std::string& problem, const QStringList& args) {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "wayland");
  environment.remove("DISPLAY");
  Process.setProcessEnvironment(environment);
  Process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  Process.start(QStringLiteral(BRISKLET_PATTERN_WINDOW), args);
  if (!Process.waitForStarted(10000)) {
    problem = "the pattern window did not start";
    return false;
  }
  return true;
}

PatternProcess::~PatternProcess() {
  Process.closeWriteChannel();  // it ends when its input does
  if (!Process.waitForFinished(5000)) {
    Process.kill();
    Process.waitForFinished(5000);
  }
}

void PatternProcess::Show(int k) {
  Process.write(QByteArray::number(k) + '\n');
  // Waits for the write, not for the painting.
  Process.waitForBytesWritten(2000);
}

}  // namespace brisklet::test
