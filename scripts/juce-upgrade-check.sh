#!/usr/bin/env bash
# How far the project is from the newest JUCE that Debian has (its development suite): fetches
# that JUCE into .deps/juce-upgrade/, applies our patch series to it (each patch that applies;
# the others are listed with their files), builds both bundles, kivo-host and the tests
# against it in build/juce-upgrade/, runs the test suite, and prints which patches, files and
# tests need work. Changes nothing that the normal build uses.
#   bash scripts/juce-upgrade-check.sh [SUITE]      (default: unstable)
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"
deps="$root/.deps"
suite=${1:-unstable}
work="$deps/juce-upgrade"
build="$root/build/juce-upgrade"
log() { printf '[upgrade-check] %s\n' "$*"; }
source "$root/scripts/debian-source.sh"

bash scripts/setup.sh >/dev/null || { echo "upgrade-check: setup failed" >&2; exit 1; }

# The libraries Debian's JUCE package builds against (its -dev dependencies), where this
# machine lacks them; the web view's, the GTK's and curl's are left out, as our build does.
install_dev_packages() {
  local missing=() p
  for p in $(dpkg-deb -f "$1" Depends | tr ',' '\n' | sed -E 's/\|.*//; s/\(.*\)//; s/[[:space:]]//g' \
               | grep -E -- '-dev$' | grep -v -E 'webkit|gtk|curl'); do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  log "installing ${missing[*]}"
  local sudo=sudo
  [ "$(id -u)" -ne 0 ] || sudo=
  $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" >/dev/null
}

# Debian's binary packages of JUCE (the modules, JUCE's CMake files and its LV2 helper) laid
# out as a tree that our CMakeLists can add: for a version whose source package the mirror
# does not serve. Debian's juceaide there needs a newer C library than Debian 12 has, so the
# juceaide of our own build (JUCE 8.0.6) stands in for it.
tree_from_binaries() {
  local debs="$work/debs" unpacked="$work/unpacked" juceaide
  version=$(source_apt "$suite" apt-cache policy juce-modules-source | sed -n 's/^ *Candidate: //p')
  [ -n "$version" ] && [ "$version" != "(none)" ] || return 1
  rm -rf "$debs" "$unpacked"; mkdir -p "$debs"
  log "fetching the binary packages of JUCE $version from Debian's $suite suite"
  (cd "$debs" && source_apt "$suite" apt-get download juce-modules-source juce-modules-source-data) || return 1
  for deb in "$debs"/*.deb; do dpkg-deb -x "$deb" "$unpacked"; done
  install_dev_packages "$debs"/juce-modules-source_*.deb
  juceaide=$(find "$root/build" -path '*juceaide_artefacts*' -name juceaide -type f 2>/dev/null | head -n 1)
  if [ -z "$juceaide" ]; then
    cmake --preset release >/dev/null || return 1
    juceaide=$(find "$root/build/release" -path '*juceaide_artefacts*' -name juceaide -type f | head -n 1)
  fi
  tree="$work/juce-$version"
  mkdir -p "$tree/tools"
  cp -a "$unpacked/usr/share/juce/modules" "$tree/modules"
  cp -a "$unpacked"/usr/lib/*/cmake/JUCE-* "$tree/cmake"
  cp -a "$unpacked"/usr/lib/*/juce/juce_lv2_helper "$tree/tools/"
  sed -i -e "s|/usr/share/juce/modules|$tree/modules|g" \
    -e "s|/usr/lib/[^/\"]*/cmake/JUCE-[^/\"]*|$tree/cmake|g" \
    -e "s|/usr/lib/[^/\"]*/juce/|$tree/tools/|g" "$tree"/cmake/*.cmake
  cat >"$tree/CMakeLists.txt" <<CMAKE
# JUCE $version from Debian's binary packages, for scripts/juce-upgrade-check.sh.
add_executable(juce::juceaide IMPORTED GLOBAL)
set_target_properties(juce::juceaide PROPERTIES IMPORTED_LOCATION "$juceaide")
find_package(JUCE CONFIG REQUIRED PATHS "\${CMAKE_CURRENT_LIST_DIR}/cmake" NO_DEFAULT_PATH)
# What JUCE's package finds is seen by the whole project, as when it is found at the top.
get_directory_property(imported IMPORTED_TARGETS)
foreach(target IN LISTS imported)
    set_target_properties(\${target} PROPERTIES IMPORTED_GLOBAL TRUE)
endforeach()
CMAKE
}

rm -rf "$work"; mkdir -p "$work"
if fetch_source "$suite" juce "" "$work/src"; then
  tree=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'juce-*' | head -n 1)
  version=${tree##*/juce-}
else
  log "no source package of JUCE can be fetched from $suite; trying its binary packages"
  tree_from_binaries || { echo "upgrade-check: no JUCE to be had from Debian's $suite suite" >&2; exit 1; }
fi
[ -n "$tree" ] && [ -d "$tree/modules" ] || { echo "upgrade-check: no JUCE tree in $work" >&2; exit 1; }

# Each patch that applies, so that the build shows what else needs work.
bash scripts/patch-juce.sh --keep-going "$tree" | tee "$work/patches.log"
# The tree is for this check only: it carries the stamp whether or not every patch applied.
bash scripts/patch-juce.sh --stamp >"$tree/.kivo-patches"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKIVO_JUCE_DIR="$tree" \
  -DKIVO_BUILD_BENCHMARKS=OFF >"$work/configure.log" 2>&1
configured=$?
built=1
if [ $configured -eq 0 ]; then
  cmake --build "$build" -- -k 0 >"$work/build.log" 2>&1
  built=$?
fi
# The tests run also after a partial build: those whose programs were built show what works.
tested=1
if [ $configured -eq 0 ]; then
  ctest --test-dir "$build" -j2 --output-on-failure >"$work/test.log" 2>&1
  tested=$?
fi

echo
echo "== JUCE $version (Debian $suite) against our code and patch series"
if grep -q 'DOES NOT APPLY' "$work/patches.log"; then
  echo "patches that need work:"
  sed -n 's/^\[patch-juce\] DOES NOT APPLY: /  /p' "$work/patches.log"
else
  echo "patches: every patch of the series applies"
fi
if [ $configured -ne 0 ]; then
  echo "configure: FAILED (see $work/configure.log)"
  tail -n 20 "$work/configure.log"
else
  if [ $built -ne 0 ]; then
    echo "build: FAILED; errors by file (see $work/build.log):"
    grep -E '^[^ ]+:[0-9]+:[0-9]+: (fatal )?error:' "$work/build.log" | cut -d: -f1 | sed "s|^$root/||" \
      | sort | uniq -c | sort -rn | head -n 30
    echo "targets that did not build:"
    grep -E '^FAILED: ' "$work/build.log" | sed -E "s|^FAILED: ||; s|$root/||g" | cut -c1-150 | head -n 30
  else
    echo "build: both bundles, kivo-host and the tests build"
  fi
  grep -E '^[0-9]+% tests passed|^Total Test time' "$work/test.log"
  if [ $tested -ne 0 ]; then
    echo "tests that fail (see $work/test.log):"
    sed -n '/The following tests FAILED:/,$p' "$work/test.log" | grep -E '^[[:space:]]+[0-9]+ - '
  fi
fi
! grep -q 'DOES NOT APPLY' "$work/patches.log" && [ $configured -eq 0 ] && [ $built -eq 0 ] && [ $tested -eq 0 ]
