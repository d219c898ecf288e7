// SPDX-License-Identifier: GPL-3.0-or-later
// How long one tick of the running program takes on GNOME, the pixels
// coming from the screen cast of xdg-desktop-portal-gnome: at 96 by 80, 50%
// zoom, the grab of 192 by 160 pixels from the newest frame, the encoder,
// the preview and the file. With --tick-rate-seconds=N it instead records
// for N seconds on the real timer and counts the ticks against N * 1000 / 63.
// The desktop is the GNOME tests' own (tests/wayland/gnome_rig.h); its
// chooser is answered as in the tests.
#include <benchmark/benchmark.h>

#include <QDir>
#include <cstdio>
#include <string>
#include <vector>

#include "gnome_rig.h"
#include "pattern_under_the_hole.h"
#include "tick_bench.h"

namespace {

brisklet::test::GnomeRig* Rig = nullptr;

std::string MoviePath() { return (QDir::tempPath() + "/bench_gnome_tick.mvi").toStdString(); }

// New through the program's own handler (which asks the portal for the
// cast; the chooser shows at the first New only), then Record.
bool StartRecording() {
  brisklet::test::ChooserAnswerer person(*Rig, true);
  return brisklet::bench::NewMovieThenRecord(MoviePath());
}

}  // namespace

int main(int argc, char** argv) {
  int tickRateSeconds = 0;
  std::vector<char*> args = brisklet::bench::TakeTickRateSeconds(argc, argv, tickRateSeconds);
  std::string problem;
  auto rig = brisklet::test::GnomeRig::Start({}, problem);
  if (!rig) {
    std::fprintf(stderr, "The GNOME desktop did not start: %s\n", problem.c_str());
    return 1;
  }
  Rig = rig.get();
  rig->Enter();
  // A still native window, which mutter centres on the monitor, as is the
  // frame window: the hole lies over it.
  return brisklet::bench::RunTickBench(args, tickRateSeconds, {StartRecording, MoviePath()},
                                       [] { return brisklet::bench::PatternUnderTheHole(false); });
}
