#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package with CPack in a temporary folder and checks its dependencies (the
# FFmpeg 5.1 libraries that are loaded at run time are not found by dpkg-shlibdeps, so they
# must be listed), its files, and that its programs run from an unpacked copy.
#   check-deb.sh BUILD_FOLDER VERSION
set -euo pipefail
build="$1"
version="$2"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || {
  cat "$out/cpack.log" >&2
  fail "cpack"
}
deb="$(ls "$out"/vorandel_"$version"_*.deb)"
[ "$(dpkg-deb -f "$deb" Package)" = vorandel ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends="$(dpkg-deb -f "$deb" Depends)"
names="$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (].*//')"
for p in libavcodec59 libavformat59 libavfilter8 libavutil57 libswscale6 libswresample4 \
  libavdevice59 qt6-qpa-plugins libqt6widgets6 libqt6gui6 libqt6core6 libstdc++6; do
  grep -qxF "$p" <<<"$names" || fail "Depends lacks $p: $depends"
done
# The loader binds entries that came with FFmpeg 5.1.
for p in libavcodec59 libavformat59 libavfilter8 libavutil57 libswscale6 libswresample4 \
  libavdevice59; do
  grep -qF "$p (>= 7:5.1)" <<<"$depends" || fail "Depends takes $p of any version: $depends"
done

contents="$(dpkg-deb -c "$deb" | awk '{print $6}')"
for f in ./usr/bin/vorandel ./usr/bin/vorandel-cli ./usr/bin/vorandel-worker ./usr/share/applications/com.ombrix.Vorandel.desktop \
  ./usr/share/vorandel/help/index.html ./usr/share/man/man1/vorandel-cli.1.gz \
  ./usr/share/doc/vorandel/copyright ./usr/share/bash-completion/completions/vorandel-cli; do
  grep -qx -- "$f" <<<"$contents" || fail "the package lacks $f"
done

dpkg -x "$deb" "$out/root"
[ "$("$out/root/usr/bin/vorandel-cli" presets | wc -l)" -eq 30 ] || fail "vorandel-cli presets"
help="$("$out/root/usr/bin/vorandel" --help | sed -n 's/^The help: //p')"
[ -f "$help" ] || fail "the unpacked vorandel names a missing help: '$help'"
echo "Debian package: ok ($(basename "$deb"))"
