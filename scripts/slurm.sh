#!/usr/bin/env bash
# The cluster recipes, tested: starts a one-node Slurm cluster on this
# machine (munged, slurmctld and slurmd, every path in a temporary folder,
# ports above 1024), runs a small campaign as a job array with
# examples/slurm/velk-array.sbatch, and checks that the merged shards equal
# a single-machine run of the same campaign line for line (wall times
# aside); then the same for the GNU parallel recipe of the user
# guide (docs/guide.md). The
# daemons are stopped by their process ids on the way out.
#
# Needs root (the daemons run as root here, without systemd). Where the
# daemons cannot start (no root, no munge), it says so and skips.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VELK_BUILD_DIR:-$root/build}
velk=$build/bin/velk
start_time=$SECONDS

if [ "$(id -u)" -ne 0 ]; then
  echo "slurm: skipped: the one-node cluster's daemons need root" >&2
  exit 0
fi
. "$root/scripts/packages.sh"
need_packages slurm "${cluster_packages[@]}"

work=$(mktemp -d /tmp/velk-slurm.XXXXXX)
chmod 0755 "$work"
pids=()
stop_daemons() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
  done
  pids=()
}
cleanup() {
  stop_daemons
  rm -rf "$work"
}
trap cleanup EXIT
skip() {
  echo "slurm: skipped: $1" >&2
  for log in "$work"/*.log; do [ -f "$log" ] && tail -5 "$log" >&2; done
  exit 0
}

# munge: its key, and its socket in a folder of mode 0755, as munged demands.
mkdir -p "$work/munge" "$work/munge-run"
chmod 0700 "$work/munge"
chmod 0755 "$work/munge-run"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 0400 "$work/munge/munge.key"
socket=$work/munge-run/munge.socket
munged --foreground --force --key-file="$work/munge/munge.key" --socket="$socket" \
  --pid-file="$work/munge-run/munged.pid" --seed-file="$work/munge/munged.seed" \
  --log-file="$work/munged.log" > "$work/munged.out" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
[ -S "$socket" ] || skip "munged did not start"

# Two free ports above 1024 for the controller and the node daemon.
port=$((20000 + RANDOM % 20000))
node=$(hostname -s)
cpus=$(nproc)
mkdir -p "$work/state" "$work/spool"
cat > "$work/slurm.conf" <<CONF
ClusterName=velk
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=$port
SlurmdPort=$((port + 1))
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
JobAcctGatherType=jobacct_gather/none
AccountingStorageType=accounting_storage/none
MpiDefault=none
ReturnToService=2
SlurmdTimeout=60
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus State=UNKNOWN
PartitionName=velk Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
export SLURM_CONF=$work/slurm.conf
slurmctld -D -f "$SLURM_CONF" > "$work/slurmctld.out" 2>&1 &
pids+=($!)
slurmd -D -f "$SLURM_CONF" > "$work/slurmd.out" 2>&1 &
pids+=($!)
ready=0
for _ in $(seq 100); do
  if sinfo -h -N -o '%T' 2>/dev/null | grep -qx idle; then ready=1; break; fi
  sleep 0.1
done
((ready)) || skip "the Slurm daemons did not come up (see their logs above)"
echo "slurm: one-node cluster up in $((SECONDS - start_time)) s"

# The campaign: three small formulas, five seeds each.
campaign=$work/campaign
mkdir -p "$campaign"
for i in 1 2 3; do
  "$velk" generate --seed "$i" --track num_variables=30,clause_ratio_permille=3500 \
    --format dimacs --output "$campaign/f$i.cnf"
done
# The memory limit is given: by default it is shared among the jobs, which
# differ from run to run.
arguments=("$campaign/f1.cnf" "$campaign/f2.cnf" "$campaign/f3.cnf" --seeds 0..4 --fuel 100000000000
           --memory-limit 1G)
# Times and the process's peak memory differ from run to run.
normalised() { sed -E 's/"(wall_seconds|cpu_seconds|read_seconds|call_seconds|peak_rss_bytes)":[^,]*,//g' "$@" | sort; }

"$velk" batch "${arguments[@]}" > "$work/single.jsonl" 2> /dev/null
normalised "$work/single.jsonl" > "$work/single.sorted"

cd "$work"
VELK=$velk timeout 300 sbatch --wait --quiet --array=1-3 --cpus-per-task=1 \
  "$root/examples/slurm/velk-array.sbatch" "$work/results" "${arguments[@]}"
"$velk" summarize "$work"/results/shard-*.jsonl
normalised "$work"/results/shard-*.jsonl > "$work/slurm.sorted"
if ! cmp -s "$work/single.sorted" "$work/slurm.sorted"; then
  echo "slurm: the merged shards differ from the single-machine run:" >&2
  diff "$work/single.sorted" "$work/slurm.sorted" >&2 || true
  cat "$work"/velk-campaign-*.log >&2 || true
  exit 1
fi
echo "slurm: the job array's $(wc -l < "$work/slurm.sorted") lines equal the single-machine run's"

# As the user guide's recipe for one machine: the three shards share its cores.
jobs=$(( $(nproc) / 3 )); ((jobs > 0)) || jobs=1
parallel --will-cite -j 3 "$velk" batch "${arguments[@]}" --jobs "$jobs" --shard {}/3 ::: 1 2 3 \
  > "$work/parallel.jsonl" 2> /dev/null
normalised "$work/parallel.jsonl" > "$work/parallel.sorted"
if ! cmp -s "$work/single.sorted" "$work/parallel.sorted"; then
  echo "slurm: the GNU parallel shards differ from the single-machine run:" >&2
  diff "$work/single.sorted" "$work/parallel.sorted" >&2 || true
  exit 1
fi
echo "slurm: the GNU parallel recipe's lines equal the single-machine run's"
echo "slurm: passed in $((SECONDS - start_time)) s"
