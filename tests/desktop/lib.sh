# SPDX-License-Identifier: GPL-3.0-or-later
# What the desktop tests share: a scratch folder removed on any exit, a
# failure that says what is wrong, and the build installed into a prefix.
# Sourced with BUILD (the build folder) set.
set -euo pipefail
scratch=$(mktemp -d "${TMPDIR:-/tmp}/brisklet-desktop-test.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Ends the test: 1 when anything failed.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures failure(s)" >&2
    exit 1
  fi
  echo "passed"
}

# Installs the build into $scratch/prefix, as a user would under a prefix of
# their own, and points the desktop's search paths there and at the system.
install_prefix() {
  prefix=$scratch/prefix
  # (update-desktop-database notes that the prefix is not searched yet.)
  cmake --install "$BUILD" --prefix "$prefix" >/dev/null 2>"$scratch/install.log" ||
    { fail "cmake --install failed: $(cat "$scratch/install.log")"; finish; }
  export XDG_DATA_HOME=$scratch/home XDG_DATA_DIRS=$prefix/share:/usr/share
  export XDG_CONFIG_HOME=$scratch/config XDG_CONFIG_DIRS=$scratch/config
  export PATH=$prefix/bin:$PATH
  mkdir -p "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
}

# The value of key in a desktop-style file (first match).
entry_value() {
  sed -n "s/^$2=//p" "$1" | head -n 1
}

# Makes the Debian package of the build with cpack into $scratch/out and sets
# deb to its path; a failure ends the test.
make_package() {
  cpack -G DEB -B "$scratch/out" --config "$BUILD/CPackConfig.cmake" >"$scratch/cpack.log" 2>&1 ||
    { fail "cpack failed: $(cat "$scratch/cpack.log")"; finish; }
  deb=$(ls "$scratch"/out/brisklet-converter_*.deb)
  [ -f "$deb" ] || { fail "no package made"; finish; }
}
