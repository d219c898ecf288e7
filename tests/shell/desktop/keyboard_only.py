#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The keyboard alone makes movies: New video, the movie properties, Record,
Pause, Stop and the help through their keys, then a video file converted in
the window, all typed with xdotool as a user without a mouse would.
usage: session.sh keyboard_only.py BRISKLET BRISKLET_MVI BRISKLET_CONVERT VIDEO"""
import filecmp
import os
import subprocess
import sys
import time

from desktop_lib import (fail, finish, focus, keys, scratch, start, type_text, wait_for,
                         wait_for_or_none, wait_until_taking_keys, window_gone, window_named)

brisklet, brisklet_mvi, brisklet_convert, video = sys.argv[1:5]
MAIN = "Brisklet Converter for SL45i"
APPLICATION = "Brisklet Converter for SL45"
MOVIE_HEADER_BYTES = 16


def info(movie):
    out = subprocess.run([brisklet_mvi, "info", movie], capture_output=True, text=True)
    return out.stdout if out.returncode == 0 else ""


def answer_properties():
    """96 by 72 at 100% becomes 88 by 72 at 50%: Up on Width, Tab twice to
    Zoom, Up there, and Enter for OK."""
    focus(window_named("Movie properties"))
    keys("Up", "Tab", "Tab", "Up", "Return")
    window_gone("Movie properties")


program = start(brisklet)
try:
    main = window_named(MAIN)
    recorded = scratch("recorded.mvi")
    focus(main)
    wait_until_taking_keys(APPLICATION, MAIN)
    keys("ctrl+n")
    focus(window_named("New video"))
    type_text(recorded)
    keys("Return")
    answer_properties()

    focus(main)
    keys("ctrl+r")
    # Recording has begun once a record follows the header; on a busy
    # machine the window may take the keys later than they were typed.
    wait_for("the first record", lambda: os.path.exists(recorded) and
             os.path.getsize(recorded) > MOVIE_HEADER_BYTES)
    time.sleep(1.0)
    keys("ctrl+p")
    time.sleep(0.3)
    keys("ctrl+r")
    time.sleep(0.6)
    keys("ctrl+e")
    summary = wait_for("the recorded movie", lambda: info(recorded))
    if "88 x 72 pixels" not in summary:
        fail("the recorded movie is not 88 by 72:\n" + summary)
    if "records:       0\n" in summary:
        fail("the recorded movie has no records")

    keys("F1")
    window_named("Brisklet - Help")

    converted = scratch("converted.mvi")
    focus(main)
    keys("ctrl+o")
    focus(window_named("Convert a video file"))
    type_text(video)
    keys("Return")
    focus(window_named("New video"))
    keys("ctrl+a")
    type_text(converted)
    keys("Return")
    # The properties keep the last choices: Enter alone takes them.
    focus(window_named("Movie properties"))
    keys("Return")
    window_gone("Movie properties")
    expected = scratch("expected.mvi")
    subprocess.run([brisklet_convert, "--width", "88", "--height", "72", "--zoom", "50", video,
                    expected], check=True, stdout=subprocess.DEVNULL)
    # The same bytes as brisklet-convert's once the window has closed the
    # movie; a movie that differs is still there after the wait.
    def same_as_expected():
        return (os.path.exists(converted) and
                os.path.getsize(converted) == os.path.getsize(expected) and
                filecmp.cmp(converted, expected, shallow=False))
    if not wait_for_or_none(same_as_expected, 60):
        fail("the window's conversion differs from brisklet-convert's")
finally:
    program.terminate()
    program.wait()

# The next start remembers: the save dialog opens in the last movie's folder,
# so a bare name lands there, and the properties are the last movie's.
program = start(brisklet)
try:
    again = scratch("again.mvi")
    focus(window_named(MAIN))
    wait_until_taking_keys(APPLICATION, MAIN)
    keys("ctrl+n")
    focus(window_named("New video"))
    type_text("again.mvi")
    keys("Return")
    focus(window_named("Movie properties"))
    keys("Return")
    window_gone("Movie properties")
    focus(window_named(MAIN))
    keys("ctrl+e")
    summary = wait_for("the movie of the next start", lambda: info(again))
    if "88 x 72 pixels" not in summary:
        fail("the next start did not remember 88 by 72:\n" + summary)
finally:
    program.terminate()
    program.wait()
finish()
