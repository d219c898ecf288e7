#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package: cpack builds it from the build folder, its control
# fields name the maintainer, the section, the libraries and fonts it depends
# on and what the Wayland grab recommends, apt would install it, it carries
# its licence and changelog but no database of the system's, and the
# programs in it run.
# Run as: package.sh BUILD
BUILD=$1
. "$(dirname "$0")/lib.sh"
make_package

info=$(dpkg-deb -I "$deb")
for field in Package:\ brisklet-converter Maintainer: Section:\ video Description: Depends:; do
  grep -q "^ $field" <<<"$info" || fail "the control file lacks '$field'"
done
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libstdc++6 libqt6widgets6 libavformat libavcodec libswscale libpng16 libgif7 \
    fonts-liberation2 fonts-dejavu-core; do
  grep -q "$library" <<<"$depends" || fail "Depends lacks $library: $depends"
done
recommends=$(dpkg-deb -f "$deb" Recommends)
for package in xdg-desktop-portal pipewire shared-mime-info desktop-file-utils; do
  grep -qw "$package" <<<"$recommends" || fail "Recommends lacks $package: $recommends"
done

out=$(apt-get install --simulate "$deb" 2>&1) || fail "apt-get install --simulate failed: $out"
grep -q '^Inst brisklet-converter' <<<"$out" || fail "apt would not install it: $out"

dpkg-deb -x "$deb" "$scratch/root"
for path in usr/bin/brisklet usr/bin/brisklet-convert usr/bin/brisklet-mvi \
    usr/share/mime/packages/brisklet-converter.xml usr/share/applications/brisklet.desktop \
    usr/share/applications/brisklet-mvi.desktop usr/share/thumbnailers/brisklet-mvi.thumbnailer \
    usr/share/applications/zz-brisklet-convert-video.desktop \
    usr/share/man/man1/brisklet-convert.1.gz usr/share/doc/brisklet-converter/copyright \
    usr/share/doc/brisklet-converter/changelog.gz; do
  [ -e "$scratch/root/$path" ] || fail "the package lacks /$path"
done
# The entries only an install into /usr puts in place pass the validator too.
for entry in "$scratch"/root/usr/share/applications/*.desktop; do
  out=$(desktop-file-validate "$entry" 2>&1) && [ -z "$out" ] ||
    fail "${entry##*/}: desktop-file-validate says: $out"
done
# The system's databases are the triggers' to write, never a package's.
for path in usr/share/mime/mime.cache usr/share/applications/mimeinfo.cache; do
  [ ! -e "$scratch/root/$path" ] || fail "the package carries /$path"
done
version=$("$scratch/root/usr/bin/brisklet-convert" --version) || fail "brisklet-convert --version failed"
grep -qE '^brisklet-convert [0-9]+\.[0-9]+\.[0-9]+$' <<<"$version" || fail "--version says '$version'"
"$scratch/root/usr/bin/brisklet-mvi" --version >/dev/null || fail "brisklet-mvi --version failed"
finish
