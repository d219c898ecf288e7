#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The tests' Xvfb (tests/support/xvfb.sh) stays as it was when its last
# client leaves: a server that resets then refuses the next client for a
# moment ("could not connect to display"), and forgets the root window's
# properties, such as where the accessibility bus is.
set -euo pipefail
. "$(dirname "$0")/../../support/xvfb.sh"
trap end_xvfb EXIT
start_xvfb 320x240x24 || { echo "Xvfb did not come up on a display of its own"; exit 1; }
export DISPLAY=":$display"
xprop -root -f BRISKLET_TEST_MARK 8s -set BRISKLET_TEST_MARK kept
# xprop has left: with a reset, the next client finds a new root window.
if ! xprop -root BRISKLET_TEST_MARK | grep -q '"kept"'; then
  echo "the server reset when its last client left"
  exit 1
fi
for _ in $(seq 100); do
  xdpyinfo >/dev/null || { echo "a client was refused right after another left"; exit 1; }
done
echo "kept its state between clients on :$display"
