#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# brisklet-mvi play on a real X server of its own: the window comes up on the
# screen, plays, and closes by itself with status 0.
# usage: play_under_xvfb.sh BRISKLET_MVI MOVIE
set -euo pipefail
tool=$1
movie=$2

# Xvfb picks a free display number itself and writes it to fd 3: choosing one
# here would race with other servers starting at the same time.
numberfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 800x600x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
runtime=
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$numberfile"; [ -z "$runtime" ] || rm -rf "$runtime"' EXIT
display=
for _ in $(seq 200); do
  display=$(head -n 1 "$numberfile")
  [ -n "$display" ] && break
  sleep 0.05
done
[ -n "$display" ] || { echo "Xvfb did not say its display number"; exit 1; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
# No session bus here: Qt's search for one only leaks inside libdbus, which
# the leak checker of a sanitizer build reports. A runtime folder of our own
# keeps Qt from warning about a missing one.
export DBUS_SESSION_BUS_ADDRESS=disabled:
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done
xdpyinfo >/dev/null 2>&1 || { echo "Xvfb did not come up on :$display"; exit 1; }

"$tool" play --quit-after 2000 --outline "$movie" &
player=$!
shown=no
for _ in $(seq 50); do
  if xwininfo -name "$(basename "$movie")" 2>/dev/null | grep -q "Map State: IsViewable"; then
    shown=yes
    break
  fi
  sleep 0.05
done
status=0
wait "$player" || status=$?
[ "$shown" = yes ] || { echo "the player window never showed"; exit 1; }
[ "$status" -eq 0 ] || { echo "brisklet-mvi play ended with status $status"; exit 1; }
echo "played on :$display"
