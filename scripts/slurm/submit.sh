#!/usr/bin/env bash
# Submits a kivo-host batch to Slurm as an array of TASKS shares, and its merge as a job that
# runs once every share has succeeded; if one fails, Slurm cancels the merge. Prints the two
# job IDs, the array's first. Extra sbatch options (a partition, an account, a time limit)
# go in KIVO_SBATCH_OPTIONS.
#
#   bash scripts/slurm/submit.sh TASKS PLUGIN OUT_DIR [BATCH OPTIONS] INPUT...
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ $# -ge 4 ] || { echo "usage: $0 TASKS PLUGIN OUT_DIR [BATCH OPTIONS] INPUT..." >&2; exit 2; }
tasks=$1
[[ $tasks =~ ^[1-9][0-9]*$ ]] || { echo "submit: TASKS is a number of tasks, not '$tasks'" >&2; exit 2; }
out=$3
read -r -a extra <<<"${KIVO_SBATCH_OPTIONS:-}"
mkdir -p "$out/slurm-logs"
array=$(sbatch --parsable "${extra[@]}" --array="1-$tasks" --output="$out/slurm-logs/%A_%a.out" \
  "$here/kivo-batch.sbatch" "${@:2}")
array=${array%%;*}
merge=$(sbatch --parsable "${extra[@]}" --dependency="afterok:$array" --kill-on-invalid-dep=yes \
  --output="$out/slurm-logs/%j-merge.out" "$here/kivo-merge.sbatch" "$out")
echo "$array ${merge%%;*}"
