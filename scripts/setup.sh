#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine and unpacks the third-party
# sources (JUCE 8.0.6 and the VST3 SDK for Steinberg's validator) into .deps/.
# Safe to run again: every step is skipped when its result is already there.
# The machine's apt sources are never changed; Debian 13 source packages are fetched
# through a private sources list that reuses the mirror this machine is configured with.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
deps="$root/.deps"
juceVersion=8.0.6+ds-2
vst3Version=3.7.10.14+~4.13.3-4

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

# The Debian mirror of this machine: the first URI of an entry for a plain suite
# (bookworm, not bookworm-security or bookworm-updates).
debian_mirror() {
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -r "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
           { uri = ""; plain = 0
             for (i = 1; i <= NF; i++) {
               if ($i ~ /^URIs:/) { split($i, u, /[ \t]+/); uri = u[2] }
               if ($i ~ /^Suites:/) { n = split($i, s, /[ \t]+/); for (j = 2; j <= n; j++) if (s[j] !~ /-/) plain = 1 }
             }
             if (uri != "" && plain) print uri }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -r "$f" ] || continue
      sed -E -n 's/^deb[ \t]+(\[[^]]*\][ \t]+)?([^ \t]+)[ \t]+([^ \t-]+)[ \t].*/\2/p' "$f"
    done
  } | grep -v -i security | head -n 1
}

# apt-get against a private trixie deb-src list, with its own lists and caches.
trixie_apt() {
  local dir="$deps/apt"
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  if [ ! -f "$dir/sources.list" ]; then
    local mirror
    mirror=$(debian_mirror)
    [ -n "$mirror" ] || { echo "setup: no Debian mirror found in /etc/apt" >&2; exit 1; }
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} trixie main" >"$dir/sources.list"
  fi
  apt-get -q -o Dir::Etc::sourcelist="$dir/sources.list" -o Dir::Etc::sourceparts=- \
    -o Dir::State::lists="$dir/lists" -o Dir::Cache="$dir/cache" \
    -o Dir::Cache::archives="$dir/cache/archives" -o APT::Sandbox::User=root "$@"
}

trixie_lists_ready() { ls "$deps/apt/lists/"*Sources* >/dev/null 2>&1; }

# Identifies the set of our own JUCE patches, so that a changed set unpacks JUCE afresh.
patch_stamp() { cat "$root"/scripts/patches/juce/*.patch 2>/dev/null | sha256sum | cut -d' ' -f1; }

fetch_juce() {
  if [ -f "$deps/juce/CMakeLists.txt" ] && [ "$(cat "$deps/juce/.kivo-patches" 2>/dev/null)" = "$(patch_stamp)" ]; then
    return 0
  fi
  rm -rf "$deps/juce"
  log "fetching JUCE $juceVersion (Debian source package, with Debian's patches)"
  trixie_lists_ready || trixie_apt update
  rm -rf "$deps/juce-src"; mkdir -p "$deps/juce-src"
  (cd "$deps/juce-src" && trixie_apt source "juce=$juceVersion")
  local tree
  tree=$(find "$deps/juce-src" -mindepth 1 -maxdepth 1 -type d -name 'juce-*' | head -n 1)
  [ -n "$tree" ] && [ -f "$tree/CMakeLists.txt" ] || { echo "setup: JUCE source tree not found" >&2; exit 1; }
  for p in "$root"/scripts/patches/juce/*.patch; do
    [ -f "$p" ] || continue
    log "applying $(basename "$p")"
    patch -d "$tree" -p1 --forward --batch <"$p"
  done
  patch_stamp >"$tree/.kivo-patches"
  mv "$tree" "$deps/juce"
  rm -rf "$deps/juce-src"
}

fetch_vst3sdk() {
  [ -f "$deps/vst3sdk/CMakeLists.txt" ] && return 0
  log "fetching the VST3 SDK $vst3Version (for Steinberg's validator)"
  trixie_lists_ready || trixie_apt update
  local dl="$deps/vst3sdk-dl"
  mkdir -p "$dl"
  # The package's .dsc is not served everywhere; its orig tarballs are all we need.
  (cd "$dl" && trixie_apt source --download-only "vst3sdk=$vst3Version") || true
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
