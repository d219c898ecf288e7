#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds xdg-desktop-portal-wlr from Debian's own source package into the
# folder given, with one change: a cast starts when wlr-screencopy offers a
# shared-memory format but no dma-buf one, which is always so without a GPU
# (the pixman renderer). Done once; a later run finds the program in place.
# Usage: build_portal_backend.sh FOLDER
set -euo pipefail
folder=$1
program=$folder/build/xdg-desktop-portal-wlr
[ -x "$program" ] && exit 0
rm -rf "$folder"
mkdir -p "$folder/apt/lists/partial" "$folder/apt/cache/archives/partial"

# A source entry for the archive this machine already installs from, in an
# apt state of our own: the machine's configuration is left as it is.
codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
uri=$(apt-get indextargets --format '$(REPO_URI)' 'Identifier: Packages' 2>/dev/null |
      grep -v -e security -e updates | head -n 1)
uri=${uri:-http://deb.debian.org/debian/}
echo "deb-src ${uri%/} $codename main" >"$folder/apt/sources.list"
apt=(-o Dir::Etc::SourceList="$folder/apt/sources.list" -o Dir::Etc::SourceParts=/dev/null
     -o Dir::State::Lists="$folder/apt/lists" -o Dir::Cache="$folder/apt/cache"
     -o Debug::NoLocking=1 -o APT::Sandbox::User=root -qq)
apt-get "${apt[@]}" update
(cd "$folder" && apt-get "${apt[@]}" source --download-only xdg-desktop-portal-wlr >/dev/null)
dsc=$(ls "$folder"/xdg-desktop-portal-wlr_*.dsc)
dpkg-source --no-check -x "$dsc" "$folder/source" >/dev/null

# Give up only when there is no shared-memory format.
file=$folder/source/src/screencast/screencast.c
perl -0pi -e 's/if \(cast->screencopy_frame_info\[WL_SHM\]\.format == DRM_FORMAT_INVALID \|\|\s*\(cast->ctx->state->screencast_version >= 3 &&\s*cast->screencopy_frame_info\[DMABUF\]\.format == DRM_FORMAT_INVALID\)\)/if (cast->screencopy_frame_info[WL_SHM].format == DRM_FORMAT_INVALID)/' "$file"
grep -q 'if (cast->screencopy_frame_info\[WL_SHM\].format == DRM_FORMAT_INVALID) {' "$file" || {
  echo "the format check of $file is not where it was: the change does not apply" >&2
  exit 1
}
meson setup "$folder/build" "$folder/source" -Dsystemd=disabled -Dman-pages=disabled \
  -Dsd-bus-provider=libsystemd >/dev/null
ninja -C "$folder/build" >/dev/null
[ -x "$program" ]
