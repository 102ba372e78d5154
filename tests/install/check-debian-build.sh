#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks the binary packages dpkg-buildpackage built from debian/ (scripts/package): the fields
# and versioned dependencies, the debug symbols package, the files unpacked into a scratch root and
# the programs run from there, the hardening seen in the binaries, the times clamped to the
# changelog's date, and lintian's verdict at --pedantic.
#   check-debian-build.sh FOLDER   (FOLDER holds the .changes, the .deb files, the .dsc and source/)
set -euo pipefail
folder="$1"
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
changelog="$folder/source/debian/changelog"
version="$(dpkg-parsechangelog -l "$changelog" -S Version)"
arch="$(dpkg-architecture -qDEB_HOST_ARCH)"
deb="$folder/vorandel_${version}_$arch.deb"
dbgsym="$folder/vorandel-dbgsym_${version}_$arch.deb"
changes="$folder/vorandel_${version}_$arch.changes"
dsc="$folder/vorandel_$version.dsc"
for f in "$deb" "$dbgsym" "$changes" "$dsc"; do
  [ -f "$f" ] || fail "$(basename "$f") was not built"
done
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

# Fields and dependencies: the FFmpeg 5.1 libraries the loader binds at run time, by name and
# version; Qt and the C++ runtime with the versions dpkg-shlibdeps found.
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vorandel ] || fail "package name"
[ "$(field Version)" = "$version" ] || fail "package version"
[ "$(field Section)" = video ] || fail "section"
depends="$(field Depends)"
for p in libavcodec59 libavformat59 libavfilter8 libavutil57 libswscale6 libswresample4 \
  libavdevice59; do
  grep -qF "$p (>= 7:5.1)" <<<"$depends" || fail "Depends lacks '$p (>= 7:5.1)': $depends"
done
for p in qt6-qpa-plugins 'libqt6core6 (>= ' 'libqt6gui6 (>= ' 'libqt6widgets6 (>= ' \
  'libqt6dbus6 (>= ' 'libc6 (>= ' 'libstdc++6 (>= '; do
  grep -qF "$p" <<<"$depends" || fail "Depends lacks '$p': $depends"
done
[ "$(field Recommends)" = xdg-utils ] || fail "Recommends: $(field Recommends)"

# Files, unpacked into a scratch root.
dpkg -x "$deb" "$root"
usr="$root/usr"
id=com.ombrix.Vorandel
for f in bin/vorandel bin/vorandel-cli "share/applications/$id.desktop" \
  "share/metainfo/$id.metainfo.xml" "share/icons/hicolor/scalable/apps/$id.svg" \
  "share/icons/hicolor/48x48/apps/$id.png" share/man/man1/vorandel.1.gz \
  share/man/man1/vorandel-cli.1.gz share/vorandel/help/index.html \
  share/doc/vorandel/copyright share/doc/vorandel/changelog.gz \
  share/bash-completion/completions/vorandel-cli share/zsh/vendor-completions/_vorandel-cli \
  share/fish/vendor_completions.d/vorandel-cli.fish; do
  [ -f "$usr/$f" ] || fail "the package lacks /usr/$f"
done
head -n 1 "$usr/share/doc/vorandel/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable"
grep -qx 'License: GPL-3+' "$usr/share/doc/vorandel/copyright" || fail "the copyright's licence"
zcat "$usr/share/doc/vorandel/changelog.gz" | cmp -s - "$changelog" ||
  fail "the installed changelog is not debian/changelog"
desktop-file-validate "$usr/share/applications/$id.desktop" || fail "the desktop entry"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" >/dev/null ||
  fail "the metainfo"

# The programs run from the scratch root, with the system's FFmpeg libraries.
[ "$("$usr/bin/vorandel-cli" presets | wc -l)" -eq 30 ] || fail "vorandel-cli presets"
"$usr/bin/vorandel-cli" --version | grep -x 'License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.' >/dev/null ||
  fail "vorandel-cli --version names no licence"
help="$("$usr/bin/vorandel" --help | sed -n 's/^The help: //p')"
[ "$help" = "$usr/share/vorandel/help/index.html" ] || fail "vorandel --help names '$help'"

# The debug symbols: one file per program, found by the build id of the stripped binary.
dbgroot="$root/dbgsym"
dpkg -x "$dbgsym" "$dbgroot"
for program in vorandel vorandel-cli; do
  ! readelf -S "$usr/bin/$program" | grep -q '\.debug_info' || fail "$program is not stripped"
  build_id="$(readelf -n "$usr/bin/$program" | sed -n 's/.*Build ID: //p')"
  [ -f "$dbgroot/usr/lib/debug/.build-id/${build_id:0:2}/${build_id:2}.debug" ] ||
    fail "vorandel-dbgsym has no symbols of $program ($build_id)"
done

# Hardening, as the binaries show it: what hardening=+all gives must all be there.
checks="$(hardening-check --nocfprotection "$usr/bin/vorandel" "$usr/bin/vorandel-cli")" ||
  fail "hardening-check: $checks"
echo "$checks"
for property in 'Position Independent Executable' 'Stack protected' 'Fortify Source functions' \
  'Read-only relocations' 'Immediate binding'; do
  [ "$(grep -c "^ $property: yes" <<<"$checks")" -eq 2 ] || fail "not in both binaries: $property"
done
# debian/rules adds -fcf-protection on x86. The property note hardening-check looks for needs every
# object linked to have it, and the C library's start files of Debian 12 do not; the instruction it
# puts at the entry of each function is looked for instead. (Stack clash protection shows only in
# functions with a frame beyond a page, which hardening-check finds none of.)
if [ "$arch" = amd64 ]; then
  for program in vorandel vorandel-cli; do
    [ "$(objdump -d "$usr/bin/$program" | grep -c endbr64)" -gt 100 ] ||
      fail "$program was not built with -fcf-protection"
  done
fi

# Reproducible: every file of both packages dated no later than the changelog's entry, as
# dpkg-buildpackage's SOURCE_DATE_EPOCH asks (dpkg -x keeps the dates).
epoch="$(date -d "$(dpkg-parsechangelog -l "$changelog" -S Date)" +%s)"
later="$(find "$root" -mindepth 1 -newermt "@$epoch")"
[ -z "$later" ] || fail "files later than the changelog's date: $later"

# lintian, with every tag it can give, on the binary and the source packages; its overrides are
# explained in debian/.
echo "lintian --pedantic --info --display-experimental:"
lintian --pedantic --info --display-experimental --fail-on error,warning,info,pedantic,experimental \
  "$changes" "$dsc" || fail "lintian"
echo "Debian package: ok ($(basename "$deb"), $(basename "$dbgsym"))"
