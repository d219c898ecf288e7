#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a desktop session of its own: an Xvfb server, a session
# bus with the accessibility bus behind it, and a home, runtime and settings
# folder that are removed afterwards. The command sees DISPLAY and
# BRISKLET_TEST_SCRATCH.
# usage: session.sh COMMAND [ARGUMENT...]
set -euo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-session.XXXXXX")
numberfile=$scratch/display
xvfb=
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$scratch"' EXIT

# Starts Xvfb and waits until it answers on the display it says. Xvfb picks a
# free display number itself and writes it to fd 3: choosing one here would
# race with other servers starting at the same time. A desktop rig starting
# at the same moment can still take the number between the choice and the
# first client, so a server that does not answer is started again.
start_xvfb() {
  : >"$numberfile"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
  xvfb=$!
  display=
  for _ in $(seq 200); do
    display=$(head -n 1 "$numberfile")
    [ -n "$display" ] && break
    sleep 0.05
  done
  [ -n "$display" ] || return 1
  for _ in $(seq 200); do
    DISPLAY=":$display" xdpyinfo >/dev/null 2>&1 && return 0
    kill -0 "$xvfb" 2>/dev/null || return 1
    sleep 0.05
  done
  return 1
}
started=no
for _ in 1 2 3; do
  if start_xvfb; then started=yes; break; fi
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
done
[ "$started" = yes ] || { echo "Xvfb did not come up on a display of its own"; exit 1; }
mkdir -m 700 "$scratch/runtime"
mkdir -p "$scratch/home" "$scratch/config"
export DISPLAY=":$display" XDG_RUNTIME_DIR=$scratch/runtime HOME=$scratch/home
export XDG_CONFIG_HOME=$scratch/config BRISKLET_TEST_SCRATCH=$scratch
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR
# Qt's programs offer their controls to a screen reader only when asked.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
dbus-run-session -- "$@"
