#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The GNU parallel recipe of docs/cluster.md, run as written: 4 tasks (2 at once) over a list of
# 12 generated inputs; the task converting the long input is killed outright (SIGKILL: no
# journal line, a temporary left behind); the recipe run again with --resume-failed redoes only
# that task. Then every input has exactly one whole output under its own name, no duplicate, no
# cut-short file, no temporary, and the journals' summary calls all done. Installs Debian's
# parallel when missing; skips (exit 77) where it cannot.
source "$(dirname "$0")/lib.sh"

need_packages "${CLUSTER_PACKAGES[@]}"

SCRATCH="$(mktemp -d /tmp/vorandel-parallel.XXXXXX)"
RUN_PID=""
cleanup() {
  [ -z "$RUN_PID" ] || kill -TERM "$RUN_PID" 2>/dev/null || true
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

LIBRARY="$SCRATCH/library"
# Task 1 of 4 takes inputs 1, 5 and 9; 5 is the long one.
make_library "$LIBRARY" 12 5
cd "$LIBRARY" || exit 1
recipe_file convert-parallel.sh >convert-parallel.sh

sh convert-parallel.sh >run-1.out 2>&1 &
RUN_PID=$!
wait_for 120 "task 1 converting in05" compgen -G "out/.in05.mp4.*.part"
# The temporary's name holds the PID of the process writing it: the worker process, whose parent
# is the task's vorandel-cli.
part="$(compgen -G "out/.in05.mp4.*.part")"
writer="${part%.part}"
writer="${writer##*.}"
child="$(awk '/^PPid:/ { print $2 }' "/proc/$writer/status")"
tr '\0' ' ' <"/proc/$child/cmdline" | grep -q -- '--shard 1/4' ||
  fail "process $child writing $part is not task 1: $(tr '\0' ' ' <"/proc/$child/cmdline")"
kill -KILL "$child"
status=0
wait "$RUN_PID" || status=$?
RUN_PID=""
[ "$status" -eq 1 ] || fail "parallel exited $status, not 1 (one task failed): $(cat run-1.out)"
# Killed by signal 9, or its shell ended with 128 + 9.
awk -F'\t' 'NR > 1 && $NF ~ /--shard 1\/4/ && ($8 == 9 || $7 == 137) { found = 1 }
  END { exit !found }' convert.joblog ||
  fail "the job log shows no task 1 killed by signal 9: $(cat convert.joblog)"
[ ! -e out/in05.mp4 ] || fail "in05.mp4 is there after its conversion was killed"
[ "$(done_lines "$LIBRARY/in/in05.avi" journal-*.jsonl)" -eq 0 ] ||
  fail "the journal calls the killed conversion Done"
if vorandel-cli journal summary --files-from list.txt journal-*.jsonl >summary-1.txt; then
  fail "the journal summary calls all done after a kill: $(cat summary-1.txt)"
fi
say "task 1 killed while converting in05; running the recipe again with --resume-failed"

sh convert-parallel.sh --resume-failed >run-2.out 2>&1 || fail "the second run failed: $(cat run-2.out)"
# Only task 1 ran again.
for task in 0 1 2 3; do
  want=1
  [ "$task" -eq 1 ] && want=2
  runs="$(awk -F'\t' -v t="--shard $task/4" 'NR > 1 && index($NF, t) { n++ } END { print n + 0 }' \
    convert.joblog)"
  [ "$runs" -eq "$want" ] || fail "task $task ran $runs times, not $want: $(cat convert.joblog)"
done
check_library "$LIBRARY" journal-*.jsonl
echo "PASSED $TEST_NAME"
