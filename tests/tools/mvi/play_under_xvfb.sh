#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# brisklet-mvi play on a real X server of its own: the window comes up on the
# screen, plays, and closes by itself with status 0.
# usage: play_under_xvfb.sh BRISKLET_MVI MOVIE
set -euo pipefail
tool=$1
movie=$2

. "$(dirname "$0")/../../support/xvfb.sh"
runtime=
trap 'end_xvfb; [ -z "$runtime" ] || rm -rf "$runtime"' EXIT
start_xvfb 800x600x24 || { echo "Xvfb did not come up on a display of its own"; exit 1; }
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
# No session bus here: Qt's search for one only leaks inside libdbus, which
# the leak checker of a sanitizer build reports. A runtime folder of our own
# keeps Qt from warning about a missing one.
export DBUS_SESSION_BUS_ADDRESS=disabled:
runtime=$(mktemp -d)
chmod 700 "$runtime"
export XDG_RUNTIME_DIR=$runtime

"$tool" play --quit-after 2000 --outline "$movie" &
player=$!
# Watched for as long as the player runs: on a busy machine Qt may take
# seconds to open the window, which then stays up for the 2 s asked for.
shown=no
while kill -0 "$player" 2>/dev/null; do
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
