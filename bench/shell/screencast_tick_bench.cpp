// SPDX-License-Identifier: GPL-3.0-or-later
// How long one tick of the running program takes on a Wayland desktop (sway),
// the pixels coming from the compositor: at 96 by 80, 50% zoom, the grab of
// 192 by 160 pixels from the newest copy (wlr-screencopy) or, with --cast,
// the newest frame of the portal's screen cast; the encoder, the preview and
// the file. With --tick-rate-seconds=N it instead records for N seconds on
// the real timer, counts the ticks against N * 1000 / 63 and gives the
// program's processor time. --output=WxH sets the monitor's size, --animate
// makes the native window under the hole paint a new picture at every frame.
// The desktop is the tests' own (tests/wayland/wayland_rig.h).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "capture/frame_source.h"
#include "capture/screencast_grab.h"
#include "pattern_under_the_hole.h"
#ifdef BRISKLET_SCREENCOPY
#include "capture/wlr_screencopy_grab.h"
#endif
#include "tick_bench.h"
#include "wayland_rig.h"

namespace {

// One of its own for each run: runs side by side would each refuse the
// other's file.
std::string MoviePath() {
  return (QDir::tempPath() + QStringLiteral("/bench_screencast_tick-%1.mvi").arg(getpid()))
      .toStdString();
}

// New through the program's own handler (which asks the portal for the
// cast), then Record.
bool StartRecording() { return brisklet::bench::NewMovieThenRecord(MoviePath()); }

std::string PicturesSent(brisklet::FrameSource& source) {
  if (auto* cast = dynamic_cast<brisklet::ScreenCastGrab*>(&source)) {
    return "frames the cast sent: " + std::to_string(cast->FramesReceived());
  }
#ifdef BRISKLET_SCREENCOPY
  if (auto* copy = dynamic_cast<brisklet::WlrScreencopyGrab*>(&source)) {
    return "copies of the hole's part of the output: " + std::to_string(copy->Copies());
  }
#endif
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  int tickRateSeconds = 0;
  std::vector<char*> args = brisklet::bench::TakeTickRateSeconds(argc, argv, tickRateSeconds);
  bool cast = false, animate = false;
  std::string output;
  std::erase_if(args, [&](const char* a) {
    const std::string arg = a;
    if (arg == "--cast") return cast = true;
    if (arg == "--animate") return animate = true;
    if (arg.rfind("--output=", 0) == 0) {
      output = arg.substr(9);
      return true;
    }
    return false;
  });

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
  if (!output.empty() && !rig->Sway({"output", "HEADLESS-1", "mode", output})) {
    std::fprintf(stderr, "sway did not take the output size %s\n", output.c_str());
    return 1;
  }
  if (cast) brisklet::CompositorCopiesOutputs = [] { return false; };
  // A native window under the hole, which sway places at 300, 200; the
  // frame window comes up at the middle of the screen, over it.
  return brisklet::bench::RunTickBench(
      args, tickRateSeconds, {StartRecording, MoviePath(), PicturesSent},
      [animate] { return brisklet::bench::PatternUnderTheHole(animate); });
}
