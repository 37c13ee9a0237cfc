#!/bin/bash
# A velk campaign as a Slurm job array: array task K of N runs shard K/N of
# the campaign and keeps its results in RESULTS/shard-K.jsonl, resuming them
# when the task runs again (a requeue, a time limit, a lost node).
#
#   sbatch --array=1-N velk-array.sbatch RESULTS BATCH-ARGUMENTS...
#   velk summarize RESULTS/shard-*.jsonl
#
# The array must run 1-N (a throttle such as 1-N%4 is fine). $VELK names the
# velk to run (default: velk on the PATH). Each task runs as many solves at
# once as the CPUs it was given.
#SBATCH --job-name=velk-campaign
#SBATCH --cpus-per-task=8
#SBATCH --output=velk-campaign-%A_%a.log
set -euo pipefail
if [ $# -lt 1 ] || [ -z "${SLURM_ARRAY_TASK_ID:-}" ]; then
  echo "usage: sbatch --array=1-N velk-array.sbatch RESULTS BATCH-ARGUMENTS..." >&2
  exit 1
fi
results=$1
shift
mkdir -p "$results"
exec "${VELK:-velk}" batch "$@" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --shard "$SLURM_ARRAY_TASK_ID/$SLURM_ARRAY_TASK_COUNT" \
  --resume "$results/shard-$SLURM_ARRAY_TASK_ID.jsonl"
