#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Slurm recipe of docs/cluster.md, run as written on a single-node cluster of this machine:
# an array of 4 tasks (2 at once) over a list of 12 generated inputs; one task is cancelled
# (scancel of its job id) while it converts its long input; the whole array is submitted again
# and must convert only what was not done. Then every input has exactly one whole output under
# its own name, no duplicate and no cut-short file, and the journals' summary calls all done.
# Installs Debian's munge, slurmctld, slurmd and slurm-client when missing; skips (exit 77) where
# it cannot (not root, no package mirror). Every daemon it starts is stopped by its PID.
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/slurm.sh"

need_packages "${CLUSTER_PACKAGES[@]}"

SCRATCH="$(mktemp -d /tmp/vorandel-slurm.XXXXXX)"
cleanup() {
  stop_daemons
  rm -rf "$SCRATCH"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

start_cluster "$SCRATCH/cluster" 4
LIBRARY="$SCRATCH/library"
# Task 1 of 4 takes inputs 1, 5 and 9; 5 is the long one.
make_library "$LIBRARY" 12 5
cd "$LIBRARY" || exit 1
recipe_file convert.sbatch >convert.sbatch

# submit: the array as the recipe submits it; prints its job id.
submit() {
  sbatch --parsable --array=0-3%2 convert.sbatch | cut -d';' -f1
}

job="$(submit)"
say "array $job submitted"
wait_for 120 "task 1 converting in05" compgen -G "out/.in05.mp4.*.part"
scancel "${job}_1"
wait_for 180 "the first array to end" array_ended "$job"
scontrol show job "${job}_1" | grep -q 'JobState=CANCELLED' ||
  fail "task 1 was not cancelled: $(scontrol show job "${job}_1" | grep JobState)"
grep -F '"input":"'"$LIBRARY"'/in/in05.avi"' journal-1.jsonl | tail -1 | grep -q '"status":"Abort"' ||
  fail "the journal does not call the cancelled conversion Abort: $(cat journal-1.jsonl)"
# --stopped=remove: nothing of the stopped conversion is left, under its name or as a temporary.
if [ -e out/in05.mp4 ] || compgen -G "out/.in05.mp4.*.part" >/dev/null; then
  fail "the cancelled conversion left a file: $(ls -A out)"
fi
[ "$(done_lines "$LIBRARY/in/in09.avi" journal-*.jsonl)" -eq 0 ] ||
  fail "in09, after the cancelled one in task 1, was converted"
if vorandel-cli journal summary --files-from list.txt journal-*.jsonl >summary-1.txt; then
  fail "the journal summary calls all done after a cancel: $(cat summary-1.txt)"
fi
say "task 1 cancelled while converting in05; submitting the array again"

job="$(submit)"
wait_for 180 "the second array to end" array_ended "$job"
for task in 0 1 2 3; do
  scontrol show job "${job}_$task" | grep -q 'JobState=COMPLETED' ||
    fail "task $task of the second array: $(scontrol show job "${job}_$task" | grep -E 'JobState|ExitCode'); $(cat convert-"${job}_$task".out 2>/dev/null)"
done
check_library "$LIBRARY" journal-*.jsonl
echo "PASSED $TEST_NAME"
