# SPDX-License-Identifier: GPL-3.0-or-later
# For the tests' scripts to source: an Xvfb server of the script's own.
#   start_xvfb SIZE   starts Xvfb with one screen of SIZE (800x600x24) and
#                     waits until it answers; sets xvfb (its process) and
#                     display (its number); fails if it never came up.
#   end_xvfb          ends it (also from an EXIT trap; harmless when none runs).
#
# Xvfb picks a free display number itself and writes it to fd 3: choosing one
# here would race with other servers starting at the same time. A desktop rig
# starting at the same moment can still take the number between the choice
# and the first client, so a server that does not answer is started again.
# -noreset: otherwise the server resets each time its last client leaves, and
# a client connecting during the reset (the next xdotool, or the program
# started again) is refused with "could not connect to display".

xvfb=
display=

end_xvfb() {
  [ -n "$xvfb" ] || return 0
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
  xvfb=
}

# One attempt: the number Xvfb says in numberfile, then a display that answers.
start_xvfb_once() {
  local size=$1 numberfile=$2
  : >"$numberfile"
  Xvfb -displayfd 3 -screen 0 "$size" -nolisten tcp -noreset 3>"$numberfile" >/dev/null 2>&1 &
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

start_xvfb() {
  local numberfile
  numberfile=$(mktemp)
  for _ in 1 2 3; do
    if start_xvfb_once "$1" "$numberfile"; then
      rm -f "$numberfile"
      return 0
    fi
    end_xvfb
  done
  rm -f "$numberfile"
  return 1
}
