#!/usr/bin/env bash
# Builds and runs the test suite under AddressSanitizer + UndefinedBehaviorSanitizer (with
# LeakSanitizer) and under ThreadSanitizer (clang). Usage: scripts/sanitize.sh [asan] [tsan]   (default: both)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"

bash scripts/setup.sh
presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(asan tsan)
for p in "${presets[@]}"; do
  echo "== $p"
  cmake --preset "$p"
  cmake --build --preset "$p"
  ctest --preset "$p" -j2
done
