#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine and unpacks the third-party
# sources (JUCE 8.0.6 with our patch series, and the VST3 SDK for Steinberg's validator)
# into .deps/.
# Safe to run again: every step is skipped when its result is already there.
# The machine's apt sources are never changed; Debian 13 source packages are fetched
# through a private sources list that reuses the mirror this machine is configured with.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/.deps"
juceUpstream=8.0.6  # from Debian 13 (stable), whatever Debian revision it carries now
vst3Upstream=3.7.10.14

packages=(
  cmake ninja-build ccache g++ clang clang-format pkg-config dpkg-dev
  libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxtst-dev
  libfreetype-dev libfontconfig1-dev libasound2-dev
  zlib1g-dev libpng-dev libjpeg-dev
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libclang-rt-14-dev
  libxsimd-dev  # header-only: the analysis' vectorised log10 and exp10
  libsndfile1-dev libebur128-dev  # kivo-host: audio files, loudness
  xvfb xauth x11-utils espeak-ng sox
  lv2-dev sordi  # lv2_validate checks the LV2 bundle's Turtle
  ardour  # its headless VST3 scanner and Lua session are independent hosts in the tests
  lilv-utils ffmpeg  # lv2apply, lv2info and ffmpeg's lv2 filter: LV2 hosts that know only control ports
  jalv jackd2  # jalv, on JACK's dummy driver, applies the LV2 bundle's presets
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
log() { printf '[setup] %s\n' "$*"; }

install_packages() {
  local missing=() p
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "installing ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

source "$root/scripts/debian-source.sh"

fetch_juce() {
  local stamp
  stamp=$(bash "$root/scripts/patch-juce.sh" --stamp)
  if [ -f "$deps/juce/CMakeLists.txt" ] && [ "$(cat "$deps/juce/.kivo-patches" 2>/dev/null)" = "$stamp" ]; then
    return 0
  fi
  rm -rf "$deps/juce"
  fetch_source trixie juce "$juceUpstream" "$deps/juce-src" \
    || { echo "setup: see scripts/juce-upgrade-check.sh for moving to a newer JUCE" >&2; exit 1; }
  local tree
  tree=$(find "$deps/juce-src" -mindepth 1 -maxdepth 1 -type d -name 'juce-*' | head -n 1)
  [ -n "$tree" ] && [ -f "$tree/CMakeLists.txt" ] || { echo "setup: JUCE source tree not found" >&2; exit 1; }
  bash "$root/scripts/patch-juce.sh" "$tree"
  mv "$tree" "$deps/juce"
  rm -rf "$deps/juce-src"
}

fetch_vst3sdk() {
  [ -f "$deps/vst3sdk/CMakeLists.txt" ] && return 0
  local dl="$deps/vst3sdk-dl"
  source_lists_ready trixie || source_apt trixie apt-get update
  local version
  version=$(source_version trixie vst3sdk "$vst3Upstream")
  [ -n "$version" ] || { echo "setup: Debian's trixie suite has no vst3sdk $vst3Upstream" >&2; exit 1; }
  log "fetching the VST3 SDK $version (for Steinberg's validator)"
  mkdir -p "$dl"
  # The package's .dsc is not served everywhere; its orig tarballs are all we need.
  (cd "$dl" && source_apt trixie apt-get source --download-only "vst3sdk=$version") || true
  local main
  main=$(ls "$dl"/vst3sdk_*.orig.tar.* 2>/dev/null | head -n 1)
  [ -n "$main" ] || { echo "setup: VST3 SDK tarball missing" >&2; exit 1; }
  local tmp="$deps/vst3sdk-tmp"
  rm -rf "$tmp"; mkdir -p "$tmp"
  tar -xf "$main" -C "$tmp"
  local top
  top=$(find "$tmp" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  local part
  for part in base cmake pluginterfaces public-sdk; do
    local tarball dest
    tarball=$(ls "$dl"/vst3sdk_*.orig-"$part".tar.* 2>/dev/null | head -n 1)
    [ -n "$tarball" ] || { echo "setup: VST3 SDK part $part missing" >&2; exit 1; }
    dest="$top/${part/public-sdk/public.sdk}"
    rm -rf "$dest"; mkdir -p "$dest"
    tar -xf "$tarball" -C "$dest" --strip-components=1
  done
  # The sample hosts need GTK; the validator does not.
  rm -rf "$top/public.sdk/samples/vst-hosting/editorhost" "$top/public.sdk/samples/vst-hosting/audiohost"
  mv "$top" "$deps/vst3sdk"
  rm -rf "$tmp"
}

install_packages
fetch_juce
fetch_vst3sdk
log "done"
