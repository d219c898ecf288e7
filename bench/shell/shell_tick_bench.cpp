// How long one tick of the running program takes at 96 by 80, 50% zoom:
// the grab of 192 by 160 screen pixels, the encoder, the preview and the
// file. With --tick-rate-seconds=N it instead records for N seconds on the
// real timer and counts the ticks against N * 1000 / 63.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "shell/Control.h"
#include "shell/Frame.h"
#include "shell/Prop.h"
#include "shell/frame_source.h"
#include "shell/startup.h"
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

// New through the program's own handler: 96 by 80 at 50%, then Record.
void StartRecording() {
  PropForm->W->setCurrentText("96");
  PropForm->H->setCurrentText("80");
  PropForm->Z->setCurrentText("50%");
  PropForm->D->setCurrentText("Floyd-Steinberg");
  Form1->FileDlgAnswer = [] { return QString::fromStdString(MoviePath()); };
  QTimer::singleShot(0, PropForm, [] { PropForm->accept(); });  // runs inside its exec()
  Form1->NewBtnClick();
  FrameForm->move(400, 300);
  QApplication::processEvents();
  Form1->RecBtnClick();
}

void BM_WholeTick(benchmark::State& state) {
  StartRecording();
  Form1->Timer1->stop();  // the benchmark drives the ticks itself
  for (auto _ : state) Form1->Timer1Timer();
  state.SetItemsProcessed(state.iterations());
  Form1->StopBtnClick();
  std::remove(MoviePath().c_str());
}
BENCHMARK(BM_WholeTick)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_GrabOnly(benchmark::State& state) {
  StartRecording();
  Form1->Timer1->stop();
  brisklet::FrameSource* source = Form1->FrameSourceInUse();
  for (auto _ : state) {
    source->Grab(Form1->State().Params, Form1->State().CaptureBuffer);
    benchmark::DoNotOptimize(Form1->State().CaptureBuffer[0]);
  }
  Form1->StopBtnClick();
  std::remove(MoviePath().c_str());
}
BENCHMARK(BM_GrabOnly)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

// Records on the program's own 63 ms timer for the given time.
int MeasureTickRate(int seconds) {
  StartRecording();
  const int64_t first = Form1->State().TickCount;
  std::vector<qint64> gaps;
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  QObject::connect(Form1->Timer1, &QTimer::timeout, Form1, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last) gaps.push_back(now - last);
    last = now;
  });
  QTimer::singleShot(seconds * 1000, qApp, [] { QApplication::exit(0); });
  QApplication::exec();
  const int ticks = static_cast<int>(Form1->State().TickCount - first);
  Form1->StopBtnClick();
  std::remove(MoviePath().c_str());
  const double expected = seconds * 1000.0 / 63.0;
  std::sort(gaps.begin(), gaps.end());
  const auto ms = [](qint64 ns) { return static_cast<double>(ns) / 1e6; };
  std::printf("ticks in %d s: %d (expected %.1f, %+.2f%%)\n", seconds, ticks, expected,
              (ticks - expected) * 100.0 / expected);
  if (!gaps.empty()) {
    std::printf("tick gap: min %.2f ms, median %.2f ms, max %.2f ms\n", ms(gaps.front()),
                ms(gaps[gaps.size() / 2]), ms(gaps.back()));
  }
  return std::abs(ticks - expected) <= expected / 100 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  int tickRateSeconds = 0;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--tick-rate-seconds=", 20) == 0) {
      tickRateSeconds = std::atoi(argv[i] + 20);
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());

  std::string problem;
  auto server = brisklet::test::XvfbServer::Start(1280, 1024, problem);
  if (!server) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  unsetenv("QT_QPA_PLATFORM");
  problem = brisklet::PrepareWindowSystem();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  int result = 0;
  {
    QApplication application(count, args.data());
    brisklet::InitialiseApplication();
    brisklet::CreateForms();
    Form1->show();
    PictureWindow picture;
    picture.setGeometry(350, 250, 320, 280);
    picture.show();
    QApplication::processEvents();
    if (tickRateSeconds > 0) {
      result = MeasureTickRate(tickRateSeconds);
    } else {
      benchmark::Initialize(&count, args.data());
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    }
    brisklet::DestroyForms();
  }
  return result;
}
