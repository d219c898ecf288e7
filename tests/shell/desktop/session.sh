#!/usr/bin/env bash
# Runs a command in a desktop session of its own: an Xvfb server, a session
# bus with the accessibility bus behind it, and a home, runtime and settings
# folder that are removed afterwards. The command sees DISPLAY and
# BRISKLET_TEST_SCRATCH.
# usage: session.sh COMMAND [ARGUMENT...]
set -euo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-session.XXXXXX")
numberfile=$scratch/display
# Xvfb picks a free display number itself and writes it to fd 3: choosing one
# here would race with other servers starting at the same time.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT
display=
for _ in $(seq 200); do
  display=$(head -n 1 "$numberfile")
  [ -n "$display" ] && break
  sleep 0.05
done
[ -n "$display" ] || { echo "Xvfb did not say its display number"; exit 1; }
mkdir -m 700 "$scratch/runtime"
mkdir -p "$scratch/home" "$scratch/config"
export DISPLAY=":$display" XDG_RUNTIME_DIR=$scratch/runtime HOME=$scratch/home
export XDG_CONFIG_HOME=$scratch/config BRISKLET_TEST_SCRATCH=$scratch
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR
# Qt's programs offer their controls to a screen reader only when asked.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done
dbus-run-session -- "$@"
