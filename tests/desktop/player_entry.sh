#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# A double click on a movie plays it: right after the install, with no
# database updated by hand, the player's entry is the default for the movie
# type, and its Exec line with %f filled in plays a real movie.
# Run as: player_entry.sh BUILD MOVIE
BUILD=$1 MOVIE=$2
. "$(dirname "$0")/lib.sh"
install_prefix
entry=$prefix/share/applications/brisklet-mvi.desktop

[ "$(entry_value "$entry" Exec)" = "brisklet-mvi play %f" ] || fail "Exec is $(entry_value "$entry" Exec)"
[ "$(entry_value "$entry" MimeType)" = "application/x-brisklet-movie;" ] ||
  fail "MimeType is $(entry_value "$entry" MimeType)"
for desktop in "" GNOME; do
  got=$(XDG_CURRENT_DESKTOP=$desktop xdg-mime query default application/x-brisklet-movie 2>&1)
  [ "$got" = brisklet-mvi.desktop ] || fail "${desktop:-generic}: the default player is '$got'"
done

# Played offscreen for a moment: the line a file manager runs starts the player.
cp "$MOVIE" "$scratch/a movie.mvi"
line=$(entry_value "$entry" Exec)
line=${line//%f/\'$scratch/a movie.mvi\'}
QT_QPA_PLATFORM=offscreen sh -c "$line --quit-after 300" >"$scratch/out" 2>&1 ||
  fail "the player's Exec line failed: $(cat "$scratch/out")"

# The program's own menu entry takes a video file ("Open with" another
# program) but claims no type.
program=$prefix/share/applications/brisklet.desktop
[ "$(entry_value "$program" Exec)" = "brisklet %f" ] || fail "brisklet.desktop takes no file"
[ -z "$(entry_value "$program" MimeType)" ] || fail "brisklet.desktop claims file types"
finish
