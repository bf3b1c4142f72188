#!/usr/bin/env bash
# Applies our JUCE patch series (scripts/patches/juce/series, in its order) to a JUCE source
# tree and writes the stamp that CMake checks: bash scripts/patch-juce.sh JUCE_TREE
# Each patch is tried with a dry run first; one that no longer applies is named and nothing
# more is changed. `--keep-going JUCE_TREE` applies every patch that applies, lists the others
# with their files, writes no stamp and fails if any did not apply (for trying a newer JUCE).
# `--stamp` prints the series' stamp and changes nothing.
set -euo pipefail

dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/patches/juce" && pwd)"

series() { grep -v -e '^#' -e '^[[:space:]]*$' "$dir/series"; }

# The series' identity: each patch's checksum with its name, in order (CMake computes the same).
stamp() {
  local p
  for p in $(series); do
    printf '%s  %s\n' "$(sha256sum <"$dir/$p" | cut -d' ' -f1)" "$p"
  done | sha256sum | cut -d' ' -f1
}

if [ "${1:-}" = "--stamp" ]; then
  stamp
  exit 0
fi

keepGoing=0
if [ "${1:-}" = "--keep-going" ]; then
  keepGoing=1
  shift
fi
tree=${1:?usage: patch-juce.sh [--keep-going] JUCE_TREE | --stamp}
[ -f "$tree/CMakeLists.txt" ] && [ -d "$tree/modules" ] || { echo "patch-juce: $tree is no JUCE tree" >&2; exit 1; }
[ -f "$tree/.kivo-patches" ] && { echo "patch-juce: $tree is patched already ($tree/.kivo-patches)" >&2; exit 1; }

failed=0
for p in $(series); do
  if ! out=$(patch -d "$tree" -p1 --forward --batch --dry-run <"$dir/$p" 2>&1); then
    if [ $keepGoing -eq 0 ]; then
      printf '%s\n' "$out" >&2
      echo "patch-juce: $p no longer applies to $tree (see its header for why it exists); the patches before it are applied" >&2
      exit 1
    fi
    files=""
    for f in $(sed -n -E 's|^\+\+\+ b/([^[:space:]]+).*|\1|p' "$dir/$p" | sort -u); do
      if [ -e "$tree/$f" ]; then files+=" $f"; else files+=" $f (gone)"; fi
    done
    echo "[patch-juce] DOES NOT APPLY: $p: $(printf '%s\n' "$out" | grep -c FAILED) hunks fail; files:$files"
    failed=1
    continue
  fi
  echo "[patch-juce] applying $p"
  patch -d "$tree" -p1 --forward --batch --silent <"$dir/$p"
done
[ $failed -eq 0 ] || exit 1
stamp >"$tree/.kivo-patches"
