#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build below /usr in a temporary DESTDIR and checks what a user's system gets: the
# programs, the desktop entry, the icons, the metainfo, the manual pages, the help, the shell
# completions and the documents, each valid, and the installed programs finding their help.
#   check-install.sh BUILD_FOLDER VERSION SOURCE_FOLDER
set -euo pipefail
build="$1"
version="$2"
source="$3"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
usr="$stage/usr"
id=com.ombrix.Vorandel

for program in vorandel vorandel-cli vorandel-worker; do
  [ -x "$usr/bin/$program" ] || fail "bin/$program is missing or not executable"
done
files=(
  "share/applications/$id.desktop"
  "share/metainfo/$id.metainfo.xml"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/man/man1/vorandel.1.gz
  share/man/man1/vorandel-cli.1.gz
  share/vorandel/help/index.html
  share/doc/vorandel/copyright
  share/doc/vorandel/changelog.gz
  share/bash-completion/completions/vorandel-cli
  share/zsh/vendor-completions/_vorandel-cli
  share/fish/vendor_completions.d/vorandel-cli.fish
)
for f in "${files[@]}"; do
  [ -f "$usr/$f" ] || fail "$f is missing"
done
for size in 16 22 24 32 48 64 128 256; do
  png="$usr/share/icons/hicolor/${size}x${size}/apps/$id.png"
  [ -f "$png" ] || fail "the ${size}x${size} icon is missing"
  file "$png" | grep -q "PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
done

desktop-file-validate "$usr/share/applications/$id.desktop" || fail "the desktop entry is not valid"
grep -qx 'Exec=vorandel %F' "$usr/share/applications/$id.desktop" || fail "Exec does not take files"
grep -qx "Icon=$id" "$usr/share/applications/$id.desktop" || fail "the desktop entry names another icon"
# The window's WM_CLASS is ("vorandel", its application name "Vorandel").
grep -qx "StartupWMClass=Vorandel" "$usr/share/applications/$id.desktop" ||
  fail "the desktop entry does not name the windows' class"
metainfo="$usr/share/metainfo/$id.metainfo.xml"
appstreamcli validate --no-net --pedantic "$metainfo" >/dev/null || fail "the metainfo is not valid"
grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" ||
  fail "the metainfo names another licence"
grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" ||
  fail "the metainfo's own licence is not CC0-1.0"
! grep -q '<url ' "$metainfo" || fail "the metainfo names an address that does not exist"
# The release is the package's latest, of the same day.
release="$(sed -n 's/.*<release version="\([^"]*\)" date="\([^"]*\)".*/\1 \2/p' "$metainfo" | head -n 1)"
latest="$(dpkg-parsechangelog -l "$source/debian/changelog" -S Version) $(date -u -d \
  "$(dpkg-parsechangelog -l "$source/debian/changelog" -S Date)" +%F)"
[ "$release" = "$latest" ] || fail "the metainfo's release '$release' is not the changelog's '$latest'"
[ "${release%% *}" = "$version" ] || fail "the metainfo has no release $version"
# With a web address for the screenshot the metainfo shows it, and stays valid.
cmake -DIN="$source/data/$id.metainfo.xml.in" -DOUT="$stage/shot.metainfo.xml" \
  -DSCREENSHOT_URL=https://example.org/screenshot.png -P "$source/data/Metainfo.cmake"
grep -q '<image>https://example.org/screenshot.png</image>' "$stage/shot.metainfo.xml" ||
  fail "the screenshot's address is not in the metainfo"
appstreamcli validate --no-net --pedantic "$stage/shot.metainfo.xml" >/dev/null ||
  fail "the metainfo with a screenshot is not valid"
for page in vorandel vorandel-cli; do
  warnings="$(zcat "$usr/share/man/man1/$page.1.gz" | groff -man -ww -z 2>&1)"
  [ -z "$warnings" ] || fail "man page $page: $warnings"
done

# The installed programs run from their place and find the installed help.
[ "$("$usr/bin/vorandel-cli" presets | wc -l)" -eq 30 ] || fail "vorandel-cli presets"
[ "$("$usr/bin/vorandel-cli" --version | head -n 1)" = "vorandel-cli $version" ] ||
  fail "vorandel-cli --version"
# grep reads the whole text (no -q): a reader that leaves early would end the writer by SIGPIPE,
# which pipefail reports as a failure.
"$usr/bin/vorandel-cli" convert --help | grep '^Usage: vorandel-cli convert' >/dev/null ||
  fail "vorandel-cli convert --help"
[ "$("$usr/bin/vorandel" --version | head -n 1)" = "vorandel $version" ] || fail "vorandel --version"
for program in vorandel vorandel-cli; do
  "$usr/bin/$program" --version | grep -x 'License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.' >/dev/null ||
    fail "$program --version names no licence"
done
help="$("$usr/bin/vorandel" --help | sed -n 's/^The help: //p')"
[ "$help" = "$usr/share/vorandel/help/index.html" ] || fail "vorandel --help names '$help'"
echo "install layout: ok"
