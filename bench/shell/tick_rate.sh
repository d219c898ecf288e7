#!/usr/bin/env bash
# Records for 60 s (or $1 s) on the program's own timer under Xvfb and counts
# the ticks against 60000 / 63; exits non-zero when they are off by more than 1%.
# Usage: bench/shell/tick_rate.sh [SECONDS] [BUILD_DIR]
set -euo pipefail
seconds=${1:-60}
build=${2:-$(dirname "$0")/../../build-gui}
exec "$build/bench/shell/bench_shell_tick" --tick-rate-seconds="$seconds"
