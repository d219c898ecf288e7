// SPDX-License-Identifier: GPL-3.0-or-later
// A native Wayland window (Qt's wayland platform) that paints the tick it
// reads on its standard input, one number a line; with --animate, the next
// tick's picture at every frame of a 60 Hz screen as well.
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QRasterWindow>
#include <QSocketNotifier>
#include <QTimer>
#include <cstdio>
#include <string>

#include "pattern.h"

namespace {

class PatternWindow : public QRasterWindow {
 public:
  void Show(int k) {
    Tick = k;
    update();
  }
  int Shown() const { return Tick; }

 protected:
  void paintEvent(QPaintEvent*) override {
    using brisklet::test::kPatternPlace;
    QImage picture(kPatternPlace.size(), QImage::Format_RGB32);
    for (int v = 0; v < picture.height(); ++v) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(v));
      for (int u = 0; u < picture.width(); ++u) {
        line[u] =
            brisklet::test::PatternAt(Tick, kPatternPlace.left() + u, kPatternPlace.top() + v);
      }
    }
    QPainter(this).drawImage(0, 0, picture);
  }

 private:
  int Tick = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication application(argc, argv);
  QGuiApplication::setDesktopFileName("brisklet-pattern");  // the app_id sway's rule looks for
  PatternWindow window;
  window.setFlag(Qt::FramelessWindowHint);
  window.resize(brisklet::test::kPatternPlace.size());
  window.show();
  QTimer animation;
  if (argc > 1 && std::string(argv[1]) == "--animate") {
    QObject::connect(&animation, &QTimer::timeout, [&] { window.Show(window.Shown() + 1); });
    animation.start(16);
  }
  std::string pending;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&] {
    char buffer[256];
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n <= 0) {
      QGuiApplication::quit();
      return;
    }
    pending.append(buffer, static_cast<size_t>(n));
    for (size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
      window.Show(std::stoi(pending.substr(0, end)));
    }
  });
  return QGuiApplication::exec();
}
