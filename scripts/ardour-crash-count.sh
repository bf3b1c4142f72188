#!/usr/bin/env bash
# Counts how often Ardour's headless session crashes across repeated exports, one process
# per export, as a user's exports would run: a measurement (too slow and too noisy for CI).
#
#   bash scripts/ardour-crash-count.sh RUNS none|ardour|vst3|lv2 [BUNDLE]
#
# none: a track of noise alone; ardour: the same through one of Ardour's own plug-ins
# (ACE Compressor, stereo); vst3 / lv2: through the plug-in, from BUNDLE (default: the
# release build's bundle), the VST3 version with slot 1 in Full Auto and slot 4 in De-Ess.
# Each export runs with glibc's heap checks on. Prints a line per export and the count.
# KIVO_EXPORT_NOISE=0 exports silence instead of Ardour's noise generator; KIVO_HEAP_CHECKS=0
# leaves glibc's heap checks off.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

runs=${1:?runs}
variant=${2:?none, ardour, vst3 or lv2}
artefacts="$root/build/release/source/KivoPlugin_artefacts/Release"
case "$variant" in
  vst3) bundle=${3:-"$artefacts/VST3/OA VoRidod.vst3"} ;;
  lv2) bundle=${3:-"$artefacts/LV2/OA VoRidod.lv2"} ;;
  none | ardour) bundle="" ;;
  *) echo "unknown variant $variant" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.lv2" "$home/.vst3"
settings="Slot 1 On=1,Slot 1 Full Auto=1,Slot 4 On=1,Slot 4 De-Ess=1"
case "$variant" in
  vst3)
    ln -s "$(realpath "$bundle")" "$home/.vst3/"
    # Ardour lists a VST3 plug-in only after its scanner has described it.
    HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner --force \
      "$home/.vst3/$(basename "$bundle")" >/dev/null 2>&1
    plugin="OA VoRidod" type=VST3 ;;
  lv2)
    ln -s "$(realpath "$bundle")" "$home/.lv2/"
    # Ardour sets an LV2 plug-in's patch parameters from its own view only: every slot off.
    plugin="urn:ostrel-audio:oa-voridod" type=LV2 settings="" ;;
  ardour) plugin="urn:ardour:a-comp#stereo" type=LV2 settings="" ;;
  none) plugin=none type=none settings="" ;;
esac

# glibc's heap consistency checks, as the crashes were first seen with (KIVO_HEAP_CHECKS=0:
# without them).
malloc_debug="" checks=""
if [ "${KIVO_HEAP_CHECKS:-1}" != 0 ]; then
  malloc_debug=$(ls /usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0 2>/dev/null || true)
  checks=glibc.malloc.check=3
fi

crashes=0
for ((i = 1; i <= runs; i++)); do
  session="$work/session-$i"
  HOME="$home" KIVO_EXPORT_SESSION="$session" KIVO_EXPORT_PLUGIN="$plugin" KIVO_EXPORT_TYPE="$type" \
    KIVO_EXPORT_SETTINGS="$settings" LD_PRELOAD="$malloc_debug" GLIBC_TUNABLES="$checks" \
    timeout 300 ardour7-lua "$root/scripts/hosts/ArdourExport.lua" >"$work/log" 2>&1
  rc=$?
  if [ $rc -eq 0 ] && grep -q '^exported' "$work/log"; then
    echo "export $i: ok"
  elif [ $rc -lt 128 ] && grep -q '^Error:' "$work/log"; then
    # The script stopped with a message: the session is not what it should be (no crash).
    grep -m1 '^Error:' "$work/log" >&2
    exit 2
  else
    crashes=$((crashes + 1))
    echo "export $i: exit $rc: $(grep -E -m1 'free\(\)|corrupt|Error|Segmentation|Aborted|assert' "$work/log" || tail -n1 "$work/log")"
  fi
  rm -rf "$session"
done
echo "$variant: $crashes of $runs exports crashed"
