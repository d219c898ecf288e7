#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Records for 60 s (or $1 s) on the program's own timer and counts the ticks
# against 60000 / 63; exits non-zero when they are off by more than 1%. On
# Xvfb with the X11 grab, or with "screencast" as $3 on the tests' Wayland
# desktop (sway) with the screen-cast grab, or with "gnome" on the GNOME
# tests' desktop (mutter) with the screen-cast grab.
# Usage: bench/shell/tick_rate.sh [SECONDS] [BUILD_DIR] [x11|screencast|gnome]
set -euo pipefail
seconds=${1:-60}
build=${2:-$(dirname "$0")/../../build-gui}
case ${3:-x11} in
  x11) exec "$build/bench/shell/bench_shell_tick" --tick-rate-seconds="$seconds" ;;
  screencast) exec "$build/bench/shell/bench_screencast_tick" --tick-rate-seconds="$seconds" ;;
  gnome) exec "$build/bench/shell/bench_gnome_tick" --tick-rate-seconds="$seconds" ;;
  *) echo "usage: $0 [SECONDS] [BUILD_DIR] [x11|screencast|gnome]" >&2; exit 2 ;;
esac
