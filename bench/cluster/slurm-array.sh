#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Benchmark, run by hand as root: 40 short generated inputs (3 s each) converted with the mp4
# preset by "vorandel-cli convert --jobs 2" and by a Slurm job array of the recipe in
# docs/cluster.md, 2 tasks at once: 40 tasks of one input each (--shard K/40), the most
# scheduler and process start-up per input, and 2 tasks of 20 inputs. Each way runs ROUNDS times
# (default 3) into an empty output folder; prints each time and the medians, and the arrays'
# ratios to --jobs 2. Uses the single-node cluster of tests/cluster (started and stopped here).
#   bench/cluster/slurm-array.sh [ROUNDS]     VORANDEL_CLI=build-release/tools/vorandel-cli
source "$(dirname "$0")/../../tests/cluster/lib.sh"
source "$(dirname "$0")/../../tests/cluster/slurm.sh"

ROUNDS="${1:-3}"
COUNT=40
need_packages "${CLUSTER_PACKAGES[@]}"

SCRATCH="$(mktemp -d /tmp/vorandel-bench-slurm.XXXXXX)"
trap 'stop_daemons; rm -rf "$SCRATCH"' EXIT
trap 'exit 1' INT TERM HUP

start_cluster "$SCRATCH/cluster" 4
LIBRARY="$SCRATCH/library"
make_library "$LIBRARY" "$COUNT" -1
cd "$LIBRARY" || exit 1

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f\n", b - a }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f\n", a / b }'; }

# The recipe with N tasks.
array_script() { recipe_file convert.sbatch | sed "s/^N=.*/N=$1/"; }

# run_jobs: seconds of "convert --jobs 2" over the list.
run_jobs() {
  rm -rf out && mkdir out
  local start
  start="$(now)"
  xargs -d '\n' vorandel-cli convert --preset mp4 --jobs 2 -o out <list.txt >/dev/null 2>&1 ||
    fail "convert --jobs 2 failed"
  elapsed "$start" "$(now)"
}

# run_array N: seconds from submitting an array of N tasks, 2 at once, to its end.
run_array() {
  local tasks="$1" start job
  rm -rf out journal-*.jsonl convert-*.out && mkdir out
  array_script "$tasks" >convert.sbatch
  start="$(now)"
  job="$(sbatch --parsable --array="0-$((tasks - 1))%2" convert.sbatch | cut -d';' -f1)"
  wait_for 600 "array $job" array_ended "$job"
  local seconds
  seconds="$(elapsed "$start" "$(now)")"
  [ "$(find out -name '*.mp4' | wc -l)" -eq "$COUNT" ] || fail "array of $tasks: outputs missing"
  echo "$seconds"
}

median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

jobs=() array40=() array2=()
for ((round = 1; round <= ROUNDS; round++)); do
  jobs+=("$(run_jobs)")
  array40+=("$(run_array 40)")
  array2+=("$(run_array 2)")
  say "round $round: --jobs 2 ${jobs[-1]} s, array of 40 ${array40[-1]} s, array of 2 ${array2[-1]} s"
done
j="$(median "${jobs[@]}")" a40="$(median "${array40[@]}")" a2="$(median "${array2[@]}")"
echo "$COUNT inputs, medians of $ROUNDS:"
echo "  convert --jobs 2:             $j s"
echo "  Slurm array of 40 tasks (%2): $a40 s  ratio $(ratio "$a40" "$j")"
echo "  Slurm array of 2 tasks:       $a2 s  ratio $(ratio "$a2" "$j")"
