#!/usr/bin/env bash
# The bytes one processBlock call brings into the caches, per setup: kivo_graph_bench under
# callgrind's cache simulator, one instance, a 16 MB stream between calls (so that every call
# finds a cold 4 MB last-level cache), counting only inside processBlock. Last-level misses
# then count the distinct 64-byte lines a call touches: its data working set, and its code.
#
# usage: bench/working-set.sh [BUILD_DIR] [BLOCKS]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build/release}
blocks=${2:-300}
bench="$build/bench/kivo_graph_bench"
[ -x "$bench" ] || { echo "working-set: build $bench first" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "working-set: needs valgrind (apt-get install valgrind)" >&2; exit 1; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
printf '%-10s %14s %14s %14s %14s\n' setup "data KB/block" "code KB/block" "D1 misses" "instructions"
for setup in silence off manual deess fullauto; do
  valgrind --tool=callgrind --cache-sim=yes --I1=32768,8,64 --D1=32768,8,64 --LL=4194304,16,64 \
    --collect-atstart=no --toggle-collect='kivo::KivoAudioProcessor::processBlock(*' \
    --callgrind-out-file="$out/$setup.out" \
    "$bench" --unpaced --blocks "$blocks" --instances 1 --disturb-kb 16384 --setup "$setup" >/dev/null 2>"$out/$setup.log"
  # events: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw
  awk -v blocks="$blocks" -v setup="$setup" '/^(summary|totals):/ {
      printf "%-10s %14.1f %14.1f %14.0f %14.0f\n", setup, ($9 + $10) * 64 / 1024 / blocks,
             $8 * 64 / 1024 / blocks, ($6 + $7) / blocks, $2 / blocks; exit }' "$out/$setup.out"
done
