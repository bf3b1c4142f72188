#!/usr/bin/env bash
#SBATCH --job-name=kivo-merge
#SBATCH --cpus-per-task=1
# The last step of a sharded batch: joins the shares' summaries into OUT_DIR/summary.json.
# Submit it to run after the array job has succeeded (submit.sh does):
#
#   sbatch --dependency=afterok:ARRAY_JOB_ID --kill-on-invalid-dep=yes kivo-merge.sbatch OUT_DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: sbatch $0 OUT_DIR" >&2; exit 2; }
exec "${KIVO_HOST:-kivo-host}" merge "$1"
