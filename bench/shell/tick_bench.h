// SPDX-License-Identifier: GPL-3.0-or-later
// What the whole-tick benchmarks share, whatever desktop they run on: the
// program and its forms, the movie they record, the ticks they time and the
// tick-rate count of --tick-rate-seconds=N.
#pragma once

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/frame_source.h"
#include "shell/Control.h"
#include "shell/Prop.h"
#include "shell/startup.h"

namespace brisklet::bench {

// New through the program's own handler: 96 by 80 at 50%, Floyd-Steinberg,
// into path. Says whether a movie then runs.
inline bool ChooseNewMovie(const std::string& path) {
  PropForm->W->setCurrentText("96");
  PropForm->H->setCurrentText("80");
  PropForm->Z->setCurrentText("50%");
  PropForm->D->setCurrentText("Floyd-Steinberg");
  Form1->FileDlgAnswer = [path] { return QString::fromStdString(path); };
  QTimer::singleShot(0, PropForm, [] { PropForm->accept(); });  // runs inside its exec()
  Form1->NewBtnClick();
  // A screen cast's portal answers from the message loop.
  QElapsedTimer waited;
  waited.start();
  while (!Form1->StopBtn->isEnabled() && !Form1->NewBtn->isEnabled() && waited.elapsed() < 30000) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  }
  return Form1->MovieRunning();
}

// New as above, then Record; says whether a movie runs.
inline bool NewMovieThenRecord(const std::string& path) {
  if (!ChooseNewMovie(path)) return false;
  Form1->RecBtnClick();
  return true;
}

// Starts a recording and says whether it runs.
using StartRecording = bool (*)();

inline void EndRecording(const std::string& path) {
  Form1->StopBtnClick();
  std::remove(path.c_str());
}

// The whole tick: grab, encode, draw and write, driven by the benchmark
// instead of the timer.
inline void WholeTick(benchmark::State& state, StartRecording start, const std::string& path) {
  if (!start()) {
    state.SkipWithError("the recording did not start");
    return;
  }
  Form1->Timer1->stop();
  for (auto _ : state) Form1->Timer1Timer();
  state.SetItemsProcessed(state.iterations());
  EndRecording(path);
}

// The grab of the tick alone.
inline void GrabOnly(benchmark::State& state, StartRecording start, const std::string& path) {
  if (!start()) {
    state.SkipWithError("the recording did not start");
    return;
  }
  Form1->Timer1->stop();
  FrameSource* source = Form1->FrameSourceInUse();
  for (auto _ : state) {
    source->Grab(Form1->State().Params, Form1->State().CaptureBuffer);
    benchmark::DoNotOptimize(Form1->State().CaptureBuffer[0]);
  }
  EndRecording(path);
}

// Records on the program's own 63 ms timer for the given time and prints the
// ticks against seconds * 1000 / 63, the gaps between them and the
// program's processor time (all its threads); 0 when the count is within 1%
// of it.
// What a grab can tell of the pictures the compositor sent, or "".
using PicturesReport = std::string (*)(FrameSource& source);

inline int MeasureTickRate(int seconds, StartRecording start, const std::string& path,
                           PicturesReport pictures = nullptr) {
  if (!start()) {
    std::fprintf(stderr, "the recording did not start\n");
    return 1;
  }
  const int64_t first = Form1->State().TickCount;
  rusage before{};
  getrusage(RUSAGE_SELF, &before);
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
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  if (pictures && Form1->FrameSourceInUse()) {
    std::printf("%s in %d s\n", pictures(*Form1->FrameSourceInUse()).c_str(), seconds);
  }
  EndRecording(path);
  const auto cpuSeconds = [](const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
  };
  std::printf("the program's processor time: %.2f%% of one core\n",
              (cpuSeconds(after) - cpuSeconds(before)) * 100.0 / seconds);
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

// The command line without --tick-rate-seconds=N, which goes to seconds
// (0 when not given); the rest is for Google Benchmark.
inline std::vector<char*> TakeTickRateSeconds(int argc, char** argv, int& seconds) {
  seconds = 0;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strncmp(argv[i], "--tick-rate-seconds=", 20) == 0) {
      seconds = std::atoi(argv[i] + 20);
    } else {
      args.push_back(argv[i]);
    }
  }
  return args;
}

// What a tick benchmark records, and how.
struct TickBench {
  StartRecording Start;
  std::string MoviePath;
  PicturesReport Pictures = nullptr;
};

// The thing that lies under the hole while the benchmarks run, made once
// the forms are up (null if it could not be made).
using PictureUnderTheHole = std::function<std::unique_ptr<QObject>()>;

// BM_WholeTick and BM_GrabOnly, recording as bench says.
inline void RegisterTickBenchmarks(const TickBench& bench) {
  benchmark::RegisterBenchmark(
      "BM_WholeTick",
      [bench](benchmark::State& state) { WholeTick(state, bench.Start, bench.MoviePath); })
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(2.0);
  benchmark::RegisterBenchmark(
      "BM_GrabOnly",
      [bench](benchmark::State& state) { GrabOnly(state, bench.Start, bench.MoviePath); })
      ->Unit(benchmark::kMicrosecond)
      ->MinTime(1.0);
}

// On the desktop this process points at: the program with its forms and
// the picture under the hole, then the tick-rate count of seconds (when
// more than 0) or else the benchmarks that args (without
// --tick-rate-seconds) name.
inline int RunTickBench(std::vector<char*> args, int seconds, const TickBench& bench,
                        const PictureUnderTheHole& picture) {
  unsetenv("QT_QPA_PLATFORM");
  const std::string problem = PrepareWindowSystem();
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
  }
  int count = static_cast<int>(args.size());
  QApplication application(count, args.data());
  InitialiseApplication();
  CreateForms();
  Form1->show();
  int result = 1;
  if (std::unique_ptr<QObject> underTheHole = picture()) {
    if (seconds > 0) {
      result = MeasureTickRate(seconds, bench.Start, bench.MoviePath, bench.Pictures);
    } else {
      RegisterTickBenchmarks(bench);
      benchmark::Initialize(&count, args.data());
      benchmark::RunSpecifiedBenchmarks();
      benchmark::Shutdown();
      result = 0;
    }
  }
  DestroyForms();
  return result;
}

}  // namespace brisklet::bench
