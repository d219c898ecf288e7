// How long one tick of the running program takes on a Wayland desktop, the
// pixels coming from the compositor's screen cast: at 96 by 80, 50% zoom,
// the grab of 192 by 160 pixels from the newest frame, the encoder, the
// preview and the file. With --tick-rate-seconds=N it instead records for
// N seconds on the real timer and counts the ticks against N * 1000 / 63.
// The desktop is the tests' own (tests/wayland/wayland_rig.h).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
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
#include "wayland_rig.h"

namespace {

std::string MoviePath() { return (QDir::tempPath() + "/bench_screencast_tick.mvi").toStdString(); }

// New through the program's own handler (which asks the portal for the
// cast): 96 by 80 at 50%, then Record.
bool StartRecording() {
  PropForm->W->setCurrentText("96");
  PropForm->H->setCurrentText("80");
  PropForm->Z->setCurrentText("50%");
  PropForm->D->setCurrentText("Floyd-Steinberg");
  Form1->FileDlgAnswer = [] { return QString::fromStdString(MoviePath()); };
  QTimer::singleShot(0, PropForm, [] { PropForm->accept(); });  // runs inside its exec()
  Form1->NewBtnClick();
  if (!Form1->MovieRunning()) return false;
  Form1->RecBtnClick();
  return true;
}

void BM_WholeTick(benchmark::State& state) {
  if (!StartRecording()) {
    state.SkipWithError("the screen cast did not start");
    return;
  }
  Form1->Timer1->stop();  // the benchmark drives the ticks itself
  for (auto _ : state) Form1->Timer1Timer();
  state.SetItemsProcessed(state.iterations());
  Form1->StopBtnClick();
  std::remove(MoviePath().c_str());
}
BENCHMARK(BM_WholeTick)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

void BM_GrabOnly(benchmark::State& state) {
  if (!StartRecording()) {
    state.SkipWithError("the screen cast did not start");
    return;
  }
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
  if (!StartRecording()) {
    std::fprintf(stderr, "the screen cast did not start\n");
    return 1;
  }
  const int first = Form1->State().TickCount;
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
  const int ticks = Form1->State().TickCount - first;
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

  // The patched portal backend, built once as the tests build it.
  if (std::system(BRISKLET_BUILD_PORTAL_BACKEND) != 0) {
    std::fprintf(stderr, "the portal backend did not build\n");
    return 1;
  }
  std::string problem;
  auto rig = brisklet::test::WaylandRig::Start({}, problem);
  if (!rig) {
    std::fprintf(stderr, "The Wayland desktop did not start: %s\n", problem.c_str());
    return 1;
  }
  rig->Enter();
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
    // A still native window under the hole, which sway places at 300, 200;
    // the frame window comes up at the middle of the screen, over it.
    QProcess picture;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "wayland");
    picture.setProcessEnvironment(environment);
    picture.start(QStringLiteral(BRISKLET_PATTERN_WINDOW), {});
    picture.waitForStarted(10000);
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    if (tickRateSeconds > 0) {
      result = MeasureTickRate(tickRateSeconds);
    } else {
      benchmark::Initialize(&count, args.data());
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
    }
    picture.closeWriteChannel();
    picture.waitForFinished(5000);
    brisklet::DestroyForms();
  }
  return result;
}
