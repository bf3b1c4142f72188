#!/usr/bin/env bash
# What the plug-in costs in Ardour 7, by Ardour's own DSP statistics: a headless session of
# eight stereo tracks playing the Kivo Test Voice in real time, each through the condition's
# plug-in, at each buffer size. Prints, per condition and buffer: the inserts' average and
# worst time per cycle (PluginInsert:get_stats, microseconds), Ardour's DSP load and the
# process's CPU as a share of one core (a measurement: too slow and too noisy for CI).
#
#   bash scripts/ardour-dsp-stats.sh [CONDITION...]
#
# Conditions (default: all of them): none (the tracks alone), ace-comp (Ardour's ACE
# Compressor, stereo), ace-eq (ACE EQ), vst3-off, vst3-deess, vst3-fullauto, lv2-off,
# lv2-deess, lv2-fullauto (the release build's bundles, or KIVO_VST3 / KIVO_LV2, with every
# slot off, four De-Ess slots or four Full Auto slots). KIVO_BUFFERS lists the buffer sizes
# (default "1024 256"), KIVO_TRACKS the tracks (default 8), KIVO_ROUNDS the runs of each
# (default 1; with more, every condition runs once per round, in turn).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

conditions=("$@")
[ ${#conditions[@]} -gt 0 ] ||
  conditions=(none ace-comp ace-eq vst3-off vst3-deess vst3-fullauto lv2-off lv2-deess lv2-fullauto)
artefacts="$root/build/release/source/KivoPlugin_artefacts/Release"
vst3=${KIVO_VST3:-"$artefacts/VST3/OA VoRidod.vst3"}
lv2=${KIVO_LV2:-"$artefacts/LV2/OA VoRidod.lv2"}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
home="$work/home"
mkdir -p "$home/.lv2" "$home/.vst3" "$home/.config/ardour7/scripts"
cp "$root/tests/hosts/scripts/kivo_test_voice.lua" "$home/.config/ardour7/scripts/"
ln -s "$(realpath "$vst3")" "$home/.vst3/"
ln -s "$(realpath "$lv2")" "$home/.lv2/"
# Ardour lists a VST3 plug-in only after its scanner has described it.
HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner --force \
  "$home/.vst3/$(basename "$vst3")" >/dev/null 2>&1

slots() { # MODE: the four slots on in that mode, by the names Ardour shows
  local s list=""
  for s in 1 2 3 4; do list+="Slot $s On=1,Slot $s $1=1,"; done
  printf '%s' "${list%,}"
}

condition() { # CONDITION: plug-in, type and settings, on three lines
  case "$1" in
    none) printf '%s\n' none none "" ;;
    ace-comp) printf '%s\n' "urn:ardour:a-comp#stereo" LV2 "" ;;
    ace-eq) printf '%s\n' "urn:ardour:a-eq" LV2 "" ;;
    vst3-off) printf '%s\n' "OA VoRidod" VST3 "" ;;
    vst3-deess) printf '%s\n' "OA VoRidod" VST3 "$(slots De-Ess)" ;;
    vst3-fullauto) printf '%s\n' "OA VoRidod" VST3 "$(slots "Full Auto")" ;;
    lv2-off) printf '%s\n' "urn:ostrel-audio:oa-voridod" LV2 "" ;;
    lv2-deess) printf '%s\n' "urn:ostrel-audio:oa-voridod" LV2 "$(slots De-Ess)" ;;
    lv2-fullauto) printf '%s\n' "urn:ostrel-audio:oa-voridod" LV2 "$(slots "Full Auto")" ;;
    *) echo "unknown condition $1" >&2; return 2 ;;
  esac
}

printf '%-14s %6s %12s %12s %10s %10s\n' condition buffer "avg us/cyc" "max us/cyc" "DSP load" "CPU %"
for ((round = 1; round <= ${KIVO_ROUNDS:-1}; round++)); do
  for buffer in ${KIVO_BUFFERS:-1024 256}; do
    for c in "${conditions[@]}"; do
      mapfile -t plugin < <(condition "$c") && [ ${#plugin[@]} -eq 3 ] || exit 2
      rm -rf "$work/session"
      log="$work/$c-$buffer.log"
      HOME="$home" KIVO_BUFFER="$buffer" KIVO_STATS_SESSION="$work/session" KIVO_STATS_TRACKS="${KIVO_TRACKS:-8}" \
        KIVO_STATS_PLUGIN="${plugin[0]}" KIVO_STATS_TYPE="${plugin[1]}" KIVO_STATS_SETTINGS="${plugin[2]}" \
        timeout 300 ardour7-lua "$root/scripts/hosts/ArdourDspStats.lua" >"$log" 2>&1
      if line=$(grep '^stats ' "$log"); then
        read -r _ avg worst load cpu <<<"$line"
        printf '%-14s %6s %12s %12s %10s %10s\n' "$c" "$buffer" "$avg" "$worst" "$load" "$cpu"
      else
        echo "$c at $buffer: no statistics" >&2
        grep -E '^Error|assert' "$log" >&2 || tail -n 5 "$log" >&2
      fi
    done
  done
done
