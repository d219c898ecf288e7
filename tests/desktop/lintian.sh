#!/usr/bin/env bash
# Lintian, Debian's package checker, finds no error and no warning in the
# package that cpack makes of the build.
# Run as: lintian.sh BUILD
BUILD=$1
. "$(dirname "$0")/lib.sh"
make_package
out=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $out"
if grep -q '^[EW]:' <<<"$out"; then fail "lintian: $out"; fi
finish
