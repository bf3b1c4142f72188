#!/usr/bin/env bash
# The JUCE patch series guards itself: a patch that does not apply is named and leaves no
# stamp, and CMake refuses a JUCE tree without the series' stamp, saying what to run.
# juce-series-test.sh SOURCE_DIR CMAKE
set -uo pipefail
src=$1 cmake=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A tree whose files the first patch cannot find.
tree="$tmp/juce"
mkdir -p "$tree/modules"
echo 'project(FakeJuce)' >"$tree/CMakeLists.txt"
first=$(grep -v -e '^#' -e '^[[:space:]]*$' "$src/scripts/patches/juce/series" | head -n 1)
out=$(bash "$src/scripts/patch-juce.sh" "$tree" 2>&1) && fail "patch-juce.sh succeeded on a tree it cannot patch"
grep -q "$first no longer applies" <<<"$out" || fail "patch-juce.sh did not name $first: $out"
[ ! -e "$tree/.kivo-patches" ] || fail "a failed series left a stamp"

# CMake, without the stamp, then with a stamp of another series.
for stamp in "" "0000"; do
  [ -z "$stamp" ] || echo "$stamp" >"$tree/.kivo-patches"
  out=$("$cmake" -S "$src" -B "$tmp/build" -G Ninja -DKIVO_JUCE_DIR="$tree" 2>&1) \
    && fail "CMake configured against an unpatched JUCE tree"
  grep -q "does not carry our patch series" <<<"$out" || fail "CMake's refusal does not say why: $out"
  grep -q "scripts/patch-juce.sh" <<<"$out" || fail "CMake's refusal does not say what to run: $out"
done
echo "the series guards itself"
