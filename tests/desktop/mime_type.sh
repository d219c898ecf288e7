#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The installed file type names a real movie, by its ending and by its
# contents, through both ways xdg-mime asks: the generic one (File::MimeInfo's
# mimetype) and GNOME's (GIO, as file managers do).
# Run as: mime_type.sh BUILD MOVIE
BUILD=$1 MOVIE=$2
. "$(dirname "$0")/lib.sh"
install_prefix
update-mime-database "$prefix/share/mime" 2>/dev/null
type=application/x-brisklet-movie

mkdir -p "$scratch/files"
cp "$MOVIE" "$scratch/files/movie.mvi"
cp "$MOVIE" "$scratch/files/movie-without-ending"
cp "$MOVIE" "$scratch/files/MOVIE.MVI"

query() {  # desktop file
  XDG_CURRENT_DESKTOP=$1 xdg-mime query filetype "$2" 2>&1
}

for desktop in "" GNOME; do
  for name in movie.mvi movie-without-ending; do
    got=$(query "$desktop" "$scratch/files/$name")
    [ "$got" = "$type" ] || fail "${desktop:-generic}: $name is '$got', not $type"
  done
done

# Another program claims "*.mvi" for a format of its own, with a heavier glob:
# the contents still make a movie a movie, and a file without the signature
# is left to the other type.
mkdir -p "$XDG_DATA_HOME/mime/packages"
cat >"$XDG_DATA_HOME/mime/packages/other-mvi.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info">
  <mime-type type="application/x-other-mvi">
    <comment>Another format that ends in .mvi</comment>
    <glob pattern="*.mvi" weight="60"/>
  </mime-type>
</mime-info>
XML
update-mime-database "$XDG_DATA_HOME/mime" 2>/dev/null
head -c 2000 /dev/zero >"$scratch/files/other.mvi"
got=$(query GNOME "$scratch/files/movie.mvi")
[ "$got" = "$type" ] || fail "with another *.mvi type, a movie is '$got', not $type"
got=$(query GNOME "$scratch/files/other.mvi")
[ "$got" = application/x-other-mvi ] || fail "a file without the signature is '$got'"

# The type has its comment and its icon.
comment=$(xmllint --xpath 'string(//*[local-name()="comment"])' \
  "$prefix/share/mime/packages/brisklet-converter.xml")
[ -n "$comment" ] || fail "the type has no comment"
[ -f "$prefix/share/icons/hicolor/scalable/mimetypes/application-x-brisklet-movie.svg" ] ||
  fail "the type's icon is not installed"
finish
