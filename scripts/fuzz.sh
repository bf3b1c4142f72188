#!/usr/bin/env bash
# Runs the three libFuzzer harnesses of the asan build, each for SECONDS (default 60),
# starting from the committed seed corpus (new finds go to build/asan/fuzz-corpus/).
# Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"
seconds=${1:-60}

cmake --preset asan >/dev/null
cmake --build --preset asan --target StateFuzzer ProcessFuzzer ComponentStateFuzzer

build="$root/build/asan"
export KIVO_BUNDLE="$build/source/KivoPlugin_artefacts/Debug/VST3/OA VoRidod.vst3"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
for f in StateFuzzer:state ProcessFuzzer:process ComponentStateFuzzer:component; do
  name=${f%%:*}
  corpus=$build/fuzz-corpus/${f##*:}
  mkdir -p "$corpus"
  exe=$(find "$build/fuzz" -type f -name "$name" -perm -u+x | head -n 1)
  echo "== $name, $seconds s"
  if "$exe" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz-" "$corpus" "fuzz/corpus/${f##*:}" >"$build/$name.log" 2>&1; then
    grep -E 'stat::number_of_executed_units|Done [0-9]+ runs' "$build/$name.log" | tail -n 2
  else
    status=1
    tail -n 40 "$build/$name.log"
    echo "$name FAILED"
  fi
done
exit $status
