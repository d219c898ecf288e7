#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Every file that `cmake --install` puts in place passes the validator made
# for its kind; a file of a kind with no check here fails, so nothing new
# goes out unchecked. Run as: validate_install.sh BUILD SOURCE
BUILD=$1 SOURCE=$2
. "$(dirname "$0")/lib.sh"
install_prefix

# shared-mime-info ships its schema as the DTD inside its own package file.
awk '/<!DOCTYPE mime-info \[/ {on = 1; next} on && /^\]>/ {exit} on' \
  /usr/share/mime/packages/freedesktop.org.xml >"$scratch/shared-mime-info.dtd"
[ -s "$scratch/shared-mime-info.dtd" ] || fail "no shared-mime-info DTD in freedesktop.org.xml"

check_desktop_entry() {
  local out
  out=$(desktop-file-validate "$1" 2>&1) || fail "$1: desktop-file-validate failed: $out"
  [ -z "$out" ] || fail "$1: desktop-file-validate says: $out"
}

check_file() {
  local f=$1 rel=${1#"$prefix"/} out
  case $rel in
    bin/*)
      [ -x "$f" ] || fail "$rel is not executable" ;;
    share/applications/*.desktop)
      check_desktop_entry "$f" ;;
    share/metainfo/*.metainfo.xml)
      out=$(appstreamcli validate --no-net --pedantic "$f" 2>&1) ||
        fail "$rel: appstreamcli validate failed: $out"
      if grep -q '^[EW]:' <<<"$out"; then fail "$rel: appstreamcli warns: $out"; fi
      # A new version needs its own release entry, newest first.
      newest=$(xmllint --xpath 'string(//releases/release[1]/@version)' "$f")
      [ "$newest" = "$version" ] || fail "$rel: the newest release is '$newest', not $version" ;;
    share/mime/packages/*.xml)
      out=$(xmllint --noout --dtdvalid "$scratch/shared-mime-info.dtd" "$f" 2>&1) ||
        fail "$rel: not valid against the shared-mime-info DTD: $out" ;;
    share/icons/hicolor/scalable/*/*.svg)
      out=$(xmllint --noout "$f" 2>&1) || fail "$rel: not well-formed: $out"
      xmllint --xpath 'local-name(/*)' "$f" | grep -qx svg || fail "$rel is no SVG picture" ;;
    share/thumbnailers/*.thumbnailer)
      head -n 1 "$f" | grep -qx '\[Thumbnailer Entry\]' || fail "$rel: no [Thumbnailer Entry]"
      entry_value "$f" Exec | grep -q '%o' || fail "$rel: Exec names no output (%o)"
      entry_value "$f" Exec | grep -q '%[iu]' || fail "$rel: Exec names no input (%i or %u)"
      [ -n "$(entry_value "$f" MimeType)" ] || fail "$rel: no MimeType" ;;
    share/man/man1/*.1.gz)
      out=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$f" 2>&1 >/dev/null) ||
        fail "$rel: man cannot render it: $out"
      [ -z "$out" ] || fail "$rel: man warns: $out"
      MANWIDTH=80 man -l "$f" 2>/dev/null | grep -q '^NAME' || fail "$rel: no NAME section"
      zcat "$f" | grep -q "^\.TH .*\"Brisklet Converter $version\"" ||
        fail "$rel: not the manual of version $version" ;;
    share/bash-completion/completions/*)
      out=$(bash -n "$f" 2>&1) || fail "$rel: bash cannot read it: $out" ;;
    share/doc/brisklet-converter/copyright)
      # Debian's machine-readable form, one GPL-3+ licence for every file.
      head -n 1 "$f" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
        fail "$rel: not in the machine-readable copyright format"
      grep -qx 'Files: \*' "$f" || fail "$rel: no paragraph for every file"
      grep -qx 'License: GPL-3+' "$f" || fail "$rel: no GPL-3+ licence" ;;
    share/doc/brisklet-converter/changelog.gz)
      zcat "$f" >"$scratch/changelog"
      newest=$(dpkg-parsechangelog -l "$scratch/changelog" -S Version 2>&1) ||
        fail "$rel: dpkg cannot read it: $newest"
      [ "$newest" = "$version" ] || fail "$rel: the newest entry is '$newest', not $version" ;;
    share/mime/packages/*)
      fail "$rel: not a shared-mime-info package file" ;;
    share/mime/*)
      # update-mime-database's output; its lookups are checked by the MIME test.
      [ -s "$prefix/share/mime/mime.cache" ] || fail "$rel: beside no mime.cache" ;;
    share/applications/mimeinfo.cache)
      grep -q '^application/x-brisklet-movie=brisklet-mvi.desktop;' "$f" ||
        fail "$rel does not name the player for movies" ;;
    *)
      fail "$rel: installed, but no check knows its kind" ;;
  esac
}

# The version the pages must name, from the project's own file.
version=$(sed -n 's/^project(BriskletConverter VERSION \([0-9.]*\).*/\1/p' "$SOURCE/CMakeLists.txt")
[ -n "$version" ] || fail "no project version in $SOURCE/CMakeLists.txt"

count=0
while IFS= read -r -d '' f; do
  check_file "$f"
  count=$((count + 1))
done < <(find "$prefix" -type f -print0)
[ "$count" -gt 0 ] || fail "nothing was installed"

echo "$count files checked"
finish
