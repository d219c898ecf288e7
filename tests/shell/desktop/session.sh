#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a command in a desktop session of its own: an Xvfb server, a session
# bus with the accessibility bus behind it, and a home, runtime and settings
# folder that are removed afterwards. The command sees DISPLAY and
# BRISKLET_TEST_SCRATCH.
# usage: session.sh COMMAND [ARGUMENT...]
set -euo pipefail
. "$(dirname "$0")/../../support/xvfb.sh"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-session.XXXXXX")
trap 'end_xvfb; rm -rf "$scratch"' EXIT

start_xvfb 1280x1024x24 || { echo "Xvfb did not come up on a display of its own"; exit 1; }
mkdir -m 700 "$scratch/runtime"
mkdir -p "$scratch/home" "$scratch/config"
export DISPLAY=":$display" XDG_RUNTIME_DIR=$scratch/runtime HOME=$scratch/home
export XDG_CONFIG_HOME=$scratch/config BRISKLET_TEST_SCRATCH=$scratch
unset QT_QPA_PLATFORM WAYLAND_DISPLAY QT_SCALE_FACTOR
# Qt's programs offer their controls to a screen reader only when asked.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 QT_ACCESSIBILITY=1 NO_AT_BRIDGE=0
dbus-run-session -- "$@"
