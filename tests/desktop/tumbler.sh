#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Xfce's thumbnailing service, tumbler, asked over D-Bus on a private session
# bus, makes the thumbnail of a movie through the installed thumbnailer: it
# runs brisklet-mvi on a temporary file that it keeps open and reads the
# picture through that handle, and the picture lands in the user's cache.
# Skips (77) where tumbler is not installed.
# Run as: tumbler.sh BUILD MOVIE
BUILD=$1 MOVIE=$2
. "$(dirname "$0")/lib.sh"
tumblerd=$(ls /usr/lib/*/tumbler-1/tumblerd 2>/dev/null | head -n 1)
if [ -z "$tumblerd" ] || ! command -v dbus-run-session >/dev/null; then
  echo "tumbler or dbus-run-session is not installed; skipped"
  exit 77
fi
install_prefix
export XDG_CACHE_HOME=$scratch/cache
mkdir -p "$XDG_CONFIG_HOME/tumbler" "$scratch/movies"
cp /etc/xdg/tumbler/tumbler.rc "$XDG_CONFIG_HOME/tumbler/"
cp "$MOVIE" "$scratch/movies/a movie.mvi"
uri="file://$scratch/movies/a%20movie.mvi"
hash=$(printf %s "$uri" | md5sum | cut -d' ' -f1)

# flavor, and the size of the picture it gives a 64 by 40 movie
for case in "normal 128 x 80" "large 256 x 160"; do
  flavor=${case%% *} want=${case#* }
  thumb=$XDG_CACHE_HOME/thumbnails/$flavor/$hash.png
  # The bus starts tumblerd from its service file when asked, and ends it
  # when the session ends. The call cannot read the types from a tumblerd
  # that is not running yet, so the last argument's type is spelt out.
  dbus-run-session -- bash -c '
    gdbus call --session --dest org.freedesktop.thumbnails.Thumbnailer1 \
      --object-path /org/freedesktop/thumbnails/Thumbnailer1 \
      --method org.freedesktop.thumbnails.Thumbnailer1.Queue \
      "[\"$1\"]" "[\"application/x-brisklet-movie\"]" "$2" default "uint32 0" >/dev/null || exit 1
    for _ in $(seq 150); do [ -s "$3" ] && exit 0; sleep 0.2; done
    exit 1' _ "$uri" "$flavor" "$thumb" >"$scratch/bus.log" 2>&1 ||
    fail "$flavor: no thumbnail in the cache: $(grep -v 'fd limit' "$scratch/bus.log")"
  [ -s "$thumb" ] && { file -b "$thumb" | grep -q "^PNG image data, $want," ||
    fail "$flavor: $(file -b "$thumb")"; }
done
finish
