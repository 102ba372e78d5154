# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by the cluster tests: the program under test, skipping and failing, a shared folder of
# generated inputs with their list, and the check that every input was converted exactly once
# into a whole file under its own name.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/setup.sh"

# The build's program; the recipes call it by name, so its folder goes first in PATH.
CLI="${VORANDEL_CLI:-$ROOT/build/tools/vorandel-cli}"
PATH="$(dirname "$CLI"):$PATH"
export PATH

TEST_NAME="$(basename "$0" .sh)"
# Exit status of a skipped test (as in Automake): .ci/run tells it apart from a pass.
SKIP_STATUS=77

say() { echo "[$TEST_NAME] $*" >&2; }
skip() {
  echo "SKIPPED $TEST_NAME: $*" >&2
  exit "$SKIP_STATUS"
}
fail() {
  echo "FAILED $TEST_NAME: $*" >&2
  exit 1
}

# need_packages PACKAGE...: installs what is missing from Debian, or skips the test.
need_packages() {
  [ -x "$CLI" ] || fail "no program at $CLI (build it first: scripts/test)"
  [ "$(id -u)" -eq 0 ] || skip "starting the daemons as their own users needs root"
  command -v apt-get >/dev/null || skip "no apt-get to install $*"
  # The packages' own scripts must not start daemons of their own: this test starts the ones it
  # needs and stops them by their PIDs. policy-rc.d answering 101 forbids the starts.
  local policy=/usr/sbin/policy-rc.d placed=0
  if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$policy" && chmod 755 "$policy" && placed=1
  fi
  local status=0
  install_missing "$@" || status=$?
  [ "$placed" -eq 0 ] || rm -f "$policy"
  [ "$status" -eq 0 ] || skip "the packages $* cannot be installed (no package mirror?)"
}

# wait_for SECONDS DESCRIPTION COMMAND...: polls the command every 0.2 s until it succeeds.
wait_for() {
  local seconds="$1" what="$2"
  shift 2
  local tries=$((seconds * 5))
  until "$@" >/dev/null; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || fail "waited $seconds s for $what"
    sleep 0.2
  done
}

# recipe_file NAME: the recipe of docs/cluster.md that follows the line "<!-- recipe: NAME -->",
# the text of its fenced block, as written.
recipe_file() {
  local text
  text="$(awk -v mark="<!-- recipe: $1 -->" '
    $0 == mark { found = 1; next }
    found && /^```/ { if (inside) exit; inside = 1; next }
    inside { print }
  ' "$ROOT/docs/cluster.md")"
  [ -n "$text" ] || fail "no recipe $1 in docs/cluster.md"
  printf '%s\n' "$text"
}

# make_library FOLDER COUNT LONG: the shared folder with in/in00.avi ... (3 s of generated
# video and sound each; the input numbered LONG lasts 40 s, so that a stop catches it converting)
# and list.txt naming them, one per line.
make_library() {
  local folder="$1" count="$2" long="$3" i name seconds
  mkdir -p "$folder/in" "$folder/out"
  : >"$folder/list.txt"
  for ((i = 0; i < count; i++)); do
    name="$(printf 'in%02d' "$i")"
    seconds=3
    [ "$i" -eq "$long" ] && seconds=40
    vorandel-cli convert --log-level quiet --input-options f=lavfi \
      -i "testsrc=duration=$seconds:size=320x240:rate=25[out0];sine=duration=${seconds}[out1]" \
      --options 'vcodec=mpeg4<CRLF>acodec=libmp3lame' "$folder/in/$name.avi" >/dev/null 2>&1 ||
      fail "cannot generate $name.avi"
    echo "$folder/in/$name.avi" >>"$folder/list.txt"
  done
}

# input_name INDEX: in00, in01, ...
input_name() { printf 'in%02d' "$1"; }

# duration_ms FILE: the duration vorandel-cli probe reads from the file, in milliseconds.
duration_ms() {
  vorandel-cli probe "$1" 2>/dev/null |
    awk -F'[ :.]+' '/^Duration:/ { print (($2 * 60 + $3) * 60 + $4) * 1000 + $5; exit }'
}

# done_lines JOURNAL_GLOB INPUT: how many journal lines call the input's conversion Done.
done_lines() {
  local input="$1"
  shift
  cat "$@" 2>/dev/null | grep -F "\"input\":\"$input\"" | grep -c -F '"status":"Done"' || true
}

# check_library FOLDER JOURNAL...: every input of list.txt has exactly one output, under its
# own name, as long as the input, converted (Done) exactly once by the journals; out/ holds
# nothing else (no NAME-1 duplicate, no temporary); the journals' summary calls every input done.
check_library() {
  local folder="$1" input name output want got count expected=()
  shift
  while IFS= read -r input; do
    name="$(basename "$input" .avi)"
    output="$folder/out/$name.mp4"
    expected+=("$name.mp4")
    [ -f "$output" ] || fail "$name: no output $output"
    want="$(duration_ms "$input")"
    got="$(duration_ms "$output")"
    [ -n "$got" ] || fail "$name: the output cannot be probed"
    [ $((got - want < 0 ? want - got : got - want)) -le 150 ] ||
      fail "$name: the output lasts $got ms, the input $want ms (cut short?)"
    count="$(done_lines "$input" "$@")"
    [ "$count" -eq 1 ] || fail "$name: converted $count times by the journals (not once)"
  done <"$folder/list.txt"
  local files
  files="$(cd "$folder/out" && ls -A | sort)"
  [ "$files" = "$(printf '%s\n' "${expected[@]}" | sort)" ] ||
    fail "out/ holds other files than one output per input: $(echo "$files" | tr "\n" " ")"
  vorandel-cli journal summary --files-from "$folder/list.txt" "$@" >"$folder/summary.txt" ||
    fail "the journal summary does not call every input done: $(cat "$folder/summary.txt")"
  say "every input converted once, whole, under its own name ($(wc -l <"$folder/list.txt") inputs)"
}
