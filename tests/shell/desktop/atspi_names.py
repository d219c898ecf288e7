#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Every control of every window has a name for a screen reader: the main
window, the movie properties, the help window and the player, read through
AT-SPI as Orca reads them.
usage: session.sh atspi_names.py BRISKLET BRISKLET_MVI MOVIE"""
import os
import re
import sys
import time

from desktop_lib import (atspi_application, expect_every_control_named, fail, finish, focus, keys,
                         names_announced, scratch, start, type_text, window_gone, window_named)

brisklet, brisklet_mvi, movie = sys.argv[1:4]
program = start(brisklet)
player = None
try:
    app = atspi_application("Brisklet Converter for SL45")
    main = window_named("Brisklet Converter for SL45i")
    # The buttons that show, three bars, three bar icons, the preview, the status.
    expect_every_control_named(app, "Brisklet Converter for SL45i", 12)

    focus(main)
    keys("ctrl+n")
    focus(window_named("New video"))
    type_text(scratch("names.mvi"))
    keys("Return")
    window_named("Movie properties")
    # Five fields, the frame rate's arrows, five labels, OK and Cancel.
    expect_every_control_named(app, "Movie properties", 12)
    keys("Escape")
    window_gone("Movie properties")

    # The status line is read when it changes: a movie's counts as it records.
    def record_a_moment():
        focus(main)
        keys("ctrl+n")
        focus(window_named("New video"))
        type_text(scratch("status.mvi"))
        keys("Return")
        focus(window_named("Movie properties"))
        keys("Return")
        focus(main)
        keys("ctrl+r")
        time.sleep(1)
        keys("ctrl+e")
        time.sleep(0.5)
    heard = names_announced(record_a_moment)
    if not any(role == "label" and re.fullmatch(r"\d+ frames, \d+ kbytes", name)
               for role, name in heard):
        fail("the status line's counts were never announced: %r" % heard)

    focus(main)
    keys("F1")
    window_named("Brisklet - Help")
    expect_every_control_named(app, "Brisklet - Help", 1)

    player = start(brisklet_mvi, "play", movie)
    title = os.path.basename(movie)
    window_named(title)
    expect_every_control_named(atspi_application("brisklet-mvi"), title, 9)
finally:
    for p in (program, player):
        if p is not None:
            p.terminate()
            p.wait()
finish()
