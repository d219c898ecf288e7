#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The README's install steps work as written, on a temporary prefix: the
# programs built as ./scripts/run builds them (a fresh build folder, no tests),
# then `cmake --install`, after which the movie type and its player are known
# at once. Run as: readme_install.sh SOURCE MOVIE
SOURCE=$1 MOVIE=$2
BUILD=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-readme-build.XXXXXX")
. "$(dirname "$0")/lib.sh"
trap 'rm -rf "$scratch" "$BUILD"' EXIT

# The steps the README gives, in its install section.
steps=$(sed -n '/^## Installing/,/^## /p' "$SOURCE/README.md")
for step in './scripts/run' 'sudo cmake --install build'; do
  grep -qF -- "$step" <<<"$steps" || fail "the README's install section does not say '$step'"
done

# ./scripts/run, less starting the window.
BRISKLET_BUILD_JOBS=4 "$SOURCE/scripts/build-programs" "$BUILD" >"$scratch/build.log" 2>&1 ||
  { fail "building as scripts/run does failed: $(tail -n 20 "$scratch/build.log")"; finish; }
install_prefix

for path in bin/brisklet bin/brisklet-convert bin/brisklet-mvi share/man/man1/brisklet.1.gz \
    share/man/man1/brisklet-mvi.1.gz share/doc/brisklet-converter/changelog.gz; do
  [ -e "$prefix/$path" ] || fail "not installed: $path"
done
cp "$MOVIE" "$scratch/movie.mvi"
for desktop in "" GNOME; do
  got=$(XDG_CURRENT_DESKTOP=$desktop xdg-mime query filetype "$scratch/movie.mvi" 2>&1)
  [ "$got" = application/x-brisklet-movie ] || fail "${desktop:-generic}: a movie is '$got'"
  got=$(XDG_CURRENT_DESKTOP=$desktop xdg-mime query default application/x-brisklet-movie 2>&1)
  [ "$got" = brisklet-mvi.desktop ] || fail "${desktop:-generic}: movies open with '$got'"
done
finish
