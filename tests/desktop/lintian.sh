#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Lintian, Debian's package checker, finds no error and no warning in the
# package that scripts/package makes, and its programs carry every hardening
# that the package build asks dpkg-buildflags for (lintian's hardening-*
# notes). Run as: lintian.sh SOURCE
SOURCE=$1
BUILD=unused
. "$(dirname "$0")/lib.sh"
BRISKLET_BUILD_JOBS=4 "$SOURCE/scripts/package" "$scratch/build" >"$scratch/package.log" 2>&1 ||
  { fail "scripts/package failed: $(tail -n 20 "$scratch/package.log")"; finish; }
deb=$(ls "$scratch"/build/brisklet-converter_*.deb)
out=$(lintian --display-info --fail-on error,warning "$deb" 2>&1) || fail "lintian: $out"
if grep -qE '^[EW]:|hardening-' <<<"$out"; then fail "lintian: $out"; fi
echo "$out"
finish
