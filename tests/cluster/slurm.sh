# SPDX-License-Identifier: GPL-3.0-or-later
# A single-node Slurm cluster of this machine for the tests: munged, slurmctld and slurmd started
# with a configuration in a scratch folder (their own munge socket and key, their own ports, no
# cgroups, no systemd), and stopped by the PIDs they were started with.

DAEMON_PIDS=()  # slurmd, slurmctld, munged once started; stopped in reverse order

# stop_daemons: SIGTERM to each daemon started here, by its PID, then SIGKILL to any still there
# after 10 s; slurmd first (it reports to slurmctld), munged last (both use it).
stop_daemons() {
  local i pid
  for ((i = ${#DAEMON_PIDS[@]} - 1; i >= 0; i--)); do
    pid="${DAEMON_PIDS[$i]}"
    kill -TERM "$pid" 2>/dev/null || continue
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.2
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  DAEMON_PIDS=()
}

# start_cluster DIR CPUS: the cluster's files under DIR (made readable for the daemons' users),
# SLURM_CONF exported for the client commands; returns once the node is idle. The node declares
# CPUS processors whatever the machine has, so that CPUS one-processor tasks run at once.
start_cluster() {
  local dir="$1" cpus="$2"
  mkdir -p "$dir"
  chmod 0755 "$dir" "$(dirname "$dir")"
  install -d -o munge -g munge -m 0755 "$dir/munge"
  dd if=/dev/urandom of="$dir/munge/munge.key" bs=128 count=1 status=none
  chown munge:munge "$dir/munge/munge.key"
  chmod 0400 "$dir/munge/munge.key"
  install -d -o slurm -g slurm -m 0755 "$dir/state" "$dir/spool" "$dir/log"
  # Ports of their own, so that a Slurm of the machine does not answer.
  local port=$((20000 + ($$ % 5000) * 2))
  export SLURM_CONF="$dir/slurm.conf"
  cat >"$SLURM_CONF" <<CONF
ClusterName=vorandeltest
SlurmctldHost=localhost
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=slurm
AuthType=auth/munge
AuthInfo=socket=$dir/munge/munge.socket
CredType=cred/munge
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
MpiDefault=none
ReturnToService=2
SlurmdParameters=config_overrides
KillWait=5
SlurmctldPidFile=$dir/slurmctld.pid
SlurmdPidFile=$dir/slurmd.pid
StateSaveLocation=$dir/state
SlurmdSpoolDir=$dir/spool
SlurmctldLogFile=$dir/log/slurmctld.log
SlurmdLogFile=$dir/log/slurmd.log
SchedulerType=sched/backfill
SchedulerParameters=sched_interval=1
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
AccountingStorageType=accounting_storage/none
JobCompType=jobcomp/none
JobAcctGatherType=jobacct_gather/none
NodeName=localhost CPUs=$cpus State=UNKNOWN
PartitionName=debug Nodes=ALL Default=YES MaxTime=INFINITE State=UP
CONF
  chmod 0644 "$SLURM_CONF"

  # Each in the foreground (-F, -D) in the background of this shell: $! is the daemon itself.
  setpriv --reuid=munge --regid=munge --init-groups /usr/sbin/munged -F --force \
    --socket="$dir/munge/munge.socket" --key-file="$dir/munge/munge.key" \
    --pid-file="$dir/munge/munged.pid" --log-file="$dir/munge/munged.log" \
    --seed-file="$dir/munge/munged.seed" &
  DAEMON_PIDS+=($!)
  wait_for 20 "munged's socket" test -S "$dir/munge/munge.socket"
  /usr/sbin/slurmctld -D -f "$SLURM_CONF" >"$dir/log/slurmctld.out" 2>&1 &
  DAEMON_PIDS+=($!)
  /usr/sbin/slurmd -D -f "$SLURM_CONF" -N localhost >"$dir/log/slurmd.out" 2>&1 &
  DAEMON_PIDS+=($!)
  local i
  for i in "${DAEMON_PIDS[@]}"; do
    kill -0 "$i" 2>/dev/null || fail "a daemon ended at once: $(tail -5 "$dir"/log/* 2>/dev/null)"
  done
  wait_for 60 "the node to be idle ($(tail -3 "$dir/log/slurmctld.log" 2>/dev/null))" node_idle
  say "Slurm is up: $(sinfo -h -o '%P %a %D %t %N' 2>/dev/null)"
}

node_idle() { sinfo -h -o '%t' 2>/dev/null | grep -qx idle; }

# array_ended JOB: true once no task of the job array is pending or running.
array_ended() { [ -z "$(squeue -h -j "$1" -o %i 2>/dev/null)" ]; }
