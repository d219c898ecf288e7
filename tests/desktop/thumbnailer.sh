#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed thumbnailer's Exec line, with its placeholders filled in as a
# desktop fills them, makes a PNG of the asked size from a real movie, and
# fails on a damaged one without leaving a file.
# Run as: thumbnailer.sh BUILD MOVIE
BUILD=$1 MOVIE=$2
. "$(dirname "$0")/lib.sh"
install_prefix
entry=$prefix/share/thumbnailers/brisklet-mvi.thumbnailer
exec_line=$(entry_value "$entry" Exec)
[ "$(entry_value "$entry" MimeType)" = "application/x-brisklet-movie;" ] ||
  fail "the thumbnailer is not for application/x-brisklet-movie"
command -v "$(entry_value "$entry" TryExec)" >/dev/null || fail "TryExec is not on the PATH"

# The movie is 64 by 40; a desktop asks for its sizes 128, 256, 512 and 1024.
mkdir -p "$scratch/in dir" "$scratch/out"
cp "$MOVIE" "$scratch/in dir/a movie.mvi"
run() {  # input output size
  local line=$exec_line
  line=${line//%s/$3}
  line=${line//%i/\'$1\'}
  line=${line//%u/\'file://$1\'}
  line=${line//%o/\'$2\'}
  sh -c "$line" 2>"$scratch/stderr"
}
for case in "128 128 x 80" "256 256 x 160" "512 512 x 320" "1024 1024 x 640"; do
  size=${case%% *} want=${case#* }
  out="$scratch/out/thumb-$size.png"
  run "$scratch/in dir/a movie.mvi" "$out" "$size" || fail "size $size: $(cat "$scratch/stderr")"
  file -b "$out" | grep -q "^PNG image data, $want," || fail "size $size: $(file -b "$out")"
done

head -c 100 "$MOVIE" >"$scratch/in dir/damaged.mvi"
printf 'BRK' >"$scratch/in dir/empty.mvi"
head -c 16 "$MOVIE" >"$scratch/in dir/no-records.mvi"
for bad in damaged empty no-records; do
  rm -f "$scratch/out/"*
  if run "$scratch/in dir/$bad.mvi" "$scratch/out/$bad.png" 128; then
    fail "$bad.mvi: the thumbnailer succeeded"
  fi
  [ -z "$(ls -A "$scratch/out")" ] || fail "$bad.mvi left files: $(ls -A "$scratch/out")"
done
finish
