// SPDX-License-Identifier: GPL-3.0-or-later
// How long one tick of the running program takes at 96 by 80, 50% zoom:
// the grab of 192 by 160 screen pixels, the encoder, the preview and the
// file. With --tick-rate-seconds=N it instead records for N seconds on the
// real timer and counts the ticks against N * 1000 / 63.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "shell/Control.h"
#include "shell/Frame.h"
#include "tick_bench.h"
#include "xvfb_server.h"

namespace {

// A still picture under the hole: a colour field with some edges.
class PictureWindow : public QWidget {
 public:
  PictureWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient field(0, 0, width(), height());
    field.setColorAt(0, QColor(20, 40, 90));
    field.setColorAt(1, QColor(250, 220, 160));
    p.fillRect(rect(), field);
    p.setBrush(QColor(240, 240, 240));
    p.drawEllipse(QPoint(width() / 2, height() / 2), 50, 35);
  }
};

std::string MoviePath() { return (QDir::tempPath() + "/bench_shell_tick.mvi").toStdString(); }

// New through the program's own handler, the frame window over the picture,
// then Record.
bool StartRecording() {
  if (!brisklet::bench::ChooseNewMovie(MoviePath())) return false;
  FrameForm->move(400, 300);
  QApplication::processEvents();
  Form1->RecBtnClick();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  int tickRateSeconds = 0;
  std::vector<char*> args = brisklet::bench::TakeTickRateSeconds(argc, argv, tickRateSeconds);
  std::string problem;
  auto server = brisklet::test::XvfbServer::Start(1280, 1024, problem);
  if (!server) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  return brisklet::bench::RunTickBench(args, tickRateSeconds, {StartRecording, MoviePath()}, [] {
    auto picture = std::make_unique<PictureWindow>();
    picture->setGeometry(350, 250, 320, 280);
    picture->show();
    QApplication::processEvents();
    return picture;
  });
}
