#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installing the program leaves the user's video player the default: on a
# desktop without a defaults file, with the package and mpv installed in the
# same data folder, `xdg-open clip.mp4` starts mpv and `xdg-open movie.mvi`
# the movie player, while "Open with" still offers the conversion for a
# video. An install under a prefix that the desktop reads first leaves mpv
# the default as well. Asked both ways xdg-open does: the generic one and
# GNOME's (GIO, as file managers do).
# Run as: default_player.sh BUILD MOVIE
BUILD=$1 MOVIE=$2
. "$(dirname "$0")/lib.sh"
make_package
root=$scratch/root
dpkg-deb -x "$deb" "$root"
share=$root/usr/share

# mpv's entry as Debian ships it, and programs that only say they were run.
cat >"$share/applications/mpv.desktop" <<'ENTRY'
[Desktop Entry]
Type=Application
Name=mpv Media Player
Exec=mpv --player-operation-mode=pseudo-gui -- %U
Terminal=false
Categories=AudioVideo;Audio;Video;Player;TV;
MimeType=video/mp4;video/x-matroska;video/webm;video/quicktime;video/x-msvideo;
ENTRY
mkdir -p "$scratch/bin"
for program in mpv brisklet brisklet-mvi; do
  printf '#!/bin/sh\necho %s >>"%s"\n' "$program" "$scratch/started" >"$scratch/bin/$program"
  chmod +x "$scratch/bin/$program"
done
export PATH=$scratch/bin:$PATH
# What the system's package triggers do after an install.
cp /usr/share/mime/packages/freedesktop.org.xml "$share/mime/packages/"
update-mime-database "$share/mime"
update-desktop-database "$share/applications"
unset WAYLAND_DISPLAY

# A desktop with no defaults file anywhere.
export XDG_DATA_HOME=$scratch/home XDG_CONFIG_HOME=$scratch/config XDG_CONFIG_DIRS=$scratch/config
mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME" "$scratch/files"
cp "$MOVIE" "$scratch/files/movie.mvi"
# The start of an mp4 file, so that the contents agree with the name.
printf '\0\0\0\030ftypisom\0\0\2\0isomiso2mp41' >"$scratch/files/clip.mp4"
# xdg-open asks the desktop's programs only where there is a display to show them.
export DISPLAY=:99

# Checks which program xdg-open starts for file, and the default entries of
# its type as xdg-mime and GIO see them. Run as: expect_opens DESKTOP FILE TYPE PROGRAM ENTRY
expect_opens() {
  local desktop=$1 file=$2 type=$3 program=$4 entry=$5 where=${1:-generic}
  local got
  got=$(XDG_CURRENT_DESKTOP=$desktop xdg-mime query default "$type" 2>&1)
  [ "$got" = "$entry" ] || fail "$where, $XDG_DATA_DIRS: the default for $type is '$got', not $entry"
  : >"$scratch/started"
  XDG_CURRENT_DESKTOP=$desktop xdg-open "$scratch/files/$file" >/dev/null 2>&1 ||
    fail "$where: xdg-open $file failed"
  for _ in $(seq 50); do [ -s "$scratch/started" ] && break; sleep 0.1; done
  got=$(cat "$scratch/started")
  [ "$got" = "$program" ] || fail "$where, $XDG_DATA_DIRS: xdg-open $file started '$got', not $program"
}

export XDG_DATA_DIRS=$share
for desktop in "" GNOME; do
  expect_opens "$desktop" clip.mp4 video/mp4 mpv mpv.desktop
  expect_opens "$desktop" movie.mvi application/x-brisklet-movie brisklet-mvi brisklet-mvi.desktop
done
out=$(gio mime video/mp4 2>&1)
grep -q "^Default application for “video/mp4”: mpv.desktop" <<<"$out" || fail "GIO: $out"
sed -n '/^Recommended applications:/,$p' <<<"$out" | grep -q 'zz-brisklet-convert-video.desktop' ||
  fail "'Open with' does not offer the conversion: $out"
grep -qx 'Exec=brisklet %f' "$share/applications/zz-brisklet-convert-video.desktop" ||
  fail "the conversion entry does not hand the file to brisklet"

# Installed by hand under a prefix that comes first in the search path.
install_prefix
export XDG_DATA_DIRS=$prefix/share:$share
for desktop in "" GNOME; do
  expect_opens "$desktop" clip.mp4 video/mp4 mpv mpv.desktop
done
finish
