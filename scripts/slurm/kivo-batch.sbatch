#!/usr/bin/env bash
#SBATCH --job-name=kivo-batch
#SBATCH --cpus-per-task=1
# One task of an array job: its share of a kivo-host batch. Submit it as an array of N tasks
# (submit.sh does, with the merge after it); every task gets the same arguments:
#
#   sbatch --array=1-N kivo-batch.sbatch PLUGIN OUT_DIR [BATCH OPTIONS] INPUT...
#
# The share comes from the array's own numbers, whatever they start at: K = the task's ID
# minus the array's lowest plus one, N = the number of tasks. KIVO_HOST names kivo-host
# (default: the one on PATH). Each task renders on as many cores as it was given.
set -euo pipefail
[ $# -ge 3 ] || { echo "usage: sbatch --array=1-N $0 PLUGIN OUT_DIR [BATCH OPTIONS] INPUT..." >&2; exit 2; }
: "${SLURM_ARRAY_TASK_ID:?not an array task: submit with sbatch --array=1-N}"
plugin=$1 out=$2
shift 2
share=$((SLURM_ARRAY_TASK_ID - SLURM_ARRAY_TASK_MIN + 1))/$SLURM_ARRAY_TASK_COUNT
exec "${KIVO_HOST:-kivo-host}" batch "$plugin" --out "$out" --shard "$share" --jobs "${SLURM_CPUS_PER_TASK:-1}" \
  --quiet "$@"
