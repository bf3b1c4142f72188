#!/usr/bin/env bash
# Counts how often Ardour's headless session crashes or writes a damaged file across
# repeated exports, one process per export, as users' scripted exports run: a measurement
# (too slow and too noisy for CI).
#
#   bash scripts/ardour-crash-count.sh ROUNDS [CONDITION...]
#
# Conditions (default: none ace-comp ace-eq lua-load vst3 lv2):
#   none      the track alone
#   ace-comp  Ardour's ACE Compressor (stereo)
#   ace-eq    Ardour's ACE EQ, about our cost per cycle with every slot off
#   lua-load  a Lua DSP script that passes the audio and burns CPU on every cycle
#   vst3, lv2 the plug-in (the release build's bundles, or KIVO_VST3 / KIVO_LV2), slot 1 in
#             Full Auto and slot 4 in De-Ess
# Each condition gets one session (6 s of the Kivo Test Voice recorded on a stereo track,
# through the condition's plug-in); every round exports each condition's session once, in
# turn (interleaved, so a change of the machine's load touches every condition alike), each
# export a new ardour7-lua process on a copy of the session. Beside the rounds, KIVO_LOAD
# (default 2) busy loops keep the cores loaded: the crashes hide on a quiet machine.
# An export counts as crashed when the process ends on a signal or with a status other than
# 0. Its file is compared, sample for sample (sox reads them), with the samples most of that
# condition's exports wrote: damaged when a few of them differ (a stretch overwritten) or one
# is not a number, "rendered otherwise" when they differ throughout (a plug-in's output that
# is not the same from one export to the next), missing when it is not there or has another
# size.
#
# Settings: KIVO_HEAP_CHECKS=1 runs the exports with glibc's heap checks (libc_malloc_debug,
# check=3); KIVO_BUFFER sets Ardour's samples per cycle (default 1024); KIVO_EXPORT_WAIT_MS
# waits that long between opening the session and the export, KIVO_EXPORT_SETTLE_MS that
# long after it; KIVO_EXPORT_RELEASE=early lets the export object go before the session
# closes; KIVO_STEP=open only opens and closes each session (no export); KIVO_EXPORT_PRELOAD
# goes into LD_PRELOAD; KIVO_GDB=1 runs the exports under gdb, whose log then holds every
# thread's stack at a crash; KIVO_KEEP=DIR keeps every log and exported file there.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

rounds=${1:?rounds}
shift
conditions=("$@")
[ ${#conditions[@]} -gt 0 ] || conditions=(none ace-comp ace-eq lua-load vst3 lv2)
artefacts="$root/build/release/source/KivoPlugin_artefacts/Release"
vst3=${KIVO_VST3:-"$artefacts/VST3/OA VoRidod.vst3"}
lv2=${KIVO_LV2:-"$artefacts/LV2/OA VoRidod.lv2"}
slots="Slot 1 On=1,Slot 1 Full Auto=1,Slot 4 On=1,Slot 4 De-Ess=1"

work=$(mktemp -d)
keep=${KIVO_KEEP:-}
[ -z "$keep" ] || mkdir -p "$keep"
loaders=()
stop() {
  [ ${#loaders[@]} -eq 0 ] || kill "${loaders[@]}" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT

home="$work/home"
config="$home/.config/ardour7"
mkdir -p "$home/.lv2" "$home/.vst3" "$config/scripts" "$config/export"
cp "$root/tests/hosts/scripts/kivo_test_voice.lua" "$root/scripts/hosts/kivo_test_load.lua" "$config/scripts/"
cp "$root/tests/hosts/export/kivo-float.preset" "$config/export/"
ln -s "$(realpath "$vst3")" "$home/.vst3/"
ln -s "$(realpath "$lv2")" "$home/.lv2/"
# Ardour lists a VST3 plug-in only after its scanner has described it.
HOME="$home" LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner --force \
  "$home/.vst3/$(basename "$vst3")" >/dev/null 2>&1

plugin_of() { # CONDITION: its plug-in's name and type, on two lines
  case "$1" in
    none) printf '%s\n' none none ;;
    ace-comp) printf '%s\n' "urn:ardour:a-comp#stereo" LV2 ;;
    ace-eq) printf '%s\n' "urn:ardour:a-eq" LV2 ;;
    lua-load) printf '%s\n' "Kivo Test Load" Lua ;;
    vst3) printf '%s\n' "OA VoRidod" VST3 ;;
    lv2) printf '%s\n' "urn:ostrel-audio:oa-voridod" LV2 ;;
    *) echo "unknown condition $1" >&2; return 2 ;;
  esac
}

ardour() { # LOG [NAME=VALUE...]: one ardour7-lua process on the export script
  local log=$1
  shift
  env HOME="$home" KIVO_EXPORT_SETTINGS="" "$@" \
    timeout 300 ardour7-lua "$root/scripts/hosts/ArdourExport.lua" >"$log" 2>&1
}

# The same under gdb, which prints every thread's stack when the process stops on a signal;
# the status is then 128 + that signal, as without gdb.
ardour_gdb() { # LOG [NAME=VALUE...]
  local log=$1 signal
  shift
  env HOME="$home" KIVO_EXPORT_SETTINGS="" "$@" LD_LIBRARY_PATH=/usr/lib/ardour7 \
    ARDOUR_DATA_PATH=/usr/share/ardour7 ARDOUR_CONFIG_PATH=/etc/ardour7 ARDOUR_DLL_PATH=/usr/lib/ardour7 \
    VAMP_PATH=/usr/lib/ardour7/vamp timeout 600 gdb -q -batch -ex 'set pagination off' \
    -ex 'handle SIGPIPE SIGUSR1 SIGUSR2 SIG32 SIG33 nostop noprint' -ex run \
    -ex 'thread apply all bt 40' --args /usr/lib/ardour7/luasession \
    "$root/scripts/hosts/ArdourExport.lua" >"$log" 2>&1
  signal=$(sed -n 's/^Thread .* received signal \(SIG[A-Z]*\),.*/\1/p' "$log" | head -n 1)
  if [ -n "$signal" ]; then
    return $((128 + $(kill -l "${signal#SIG}")))
  fi
  grep -q 'exited normally' "$log" || return 1
}

for c in "${conditions[@]}"; do
  mapfile -t plugin < <(plugin_of "$c") && [ ${#plugin[@]} -eq 2 ] || exit 2
  settings=""
  case "$c" in vst3 | lv2) settings=$slots ;; esac
  if ! ardour "$work/material.log" KIVO_STEP=material KIVO_EXPORT_SESSION="$work/material-$c" \
    KIVO_EXPORT_PLUGIN="${plugin[0]}" KIVO_EXPORT_TYPE="${plugin[1]}" KIVO_EXPORT_SETTINGS="$settings" \
    || ! grep -q '^material ready' "$work/material.log"; then
    echo "the session for $c could not be made:" >&2
    grep -E '^Error|assert' "$work/material.log" >&2 || tail -n 5 "$work/material.log" >&2
    exit 2
  fi
done

for ((i = 0; i < ${KIVO_LOAD:-2}; i++)); do
  (while :; do :; done) &
  loaders+=($!)
done

preload=${KIVO_EXPORT_PRELOAD:-} checks=""
if [ "${KIVO_HEAP_CHECKS:-0}" = 1 ]; then
  preload="${preload:+$preload:}/usr/lib/x86_64-linux-gnu/libc_malloc_debug.so.0"
  checks=glibc.malloc.check=3
fi

export_with=ardour
[ "${KIVO_GDB:-0}" = 0 ] || export_with=ardour_gdb
declare -A crashed signals hashes sizes
for ((r = 1; r <= rounds; r++)); do
  for c in "${conditions[@]}"; do
    session="$work/round-$c"
    rm -rf "$session"
    cp -R "$work/material-$c" "$session"
    $export_with "$work/log" KIVO_STEP="${KIVO_STEP:-export}" KIVO_EXPORT_SESSION="$session" \
      KIVO_EXPORT_RELEASE="${KIVO_EXPORT_RELEASE:-}" KIVO_EXPORT_SETTLE_MS="${KIVO_EXPORT_SETTLE_MS:-0}" \
      KIVO_EXPORT_WAIT_MS="${KIVO_EXPORT_WAIT_MS:-0}" \
      LD_PRELOAD="$preload" GLIBC_TUNABLES="$checks"
    rc=$?
    file="$session/export/take.wav"
    hash=missing size=0
    if [ -f "$file" ]; then
      # The samples only: Ardour's WAV header carries a time and uninitialised bytes.
      sox "$file" -t f32 "$work/samples.f32" 2>/dev/null
      hash=$(sha256sum <"$work/samples.f32" | cut -c1-16)
      size=$(stat -c %s "$file")
      [ -f "$work/samples-$hash.f32" ] || mv "$work/samples.f32" "$work/samples-$hash.f32"
    fi
    hashes[$c]+="$hash "
    sizes[$c]+="$size "
    line="round $r $c: exit $rc"
    if [ $rc -ne 0 ]; then
      crashed[$c]=$((${crashed[$c]:-0} + 1))
      if [ $rc -gt 128 ] && [ $rc -ne 255 ]; then
        signal=$(kill -l $((rc - 128)) 2>/dev/null || echo $((rc - 128)))
      else
        signal="exit $rc"
      fi
      signals[$c]+="$signal,"
      line+=" ($signal): $(grep -E -m1 'free\(\)|corrupt|ERROR: AddressSanitizer|Segmentation|Aborted|assert|^Error' "$work/log" || grep -v 'Ignored format' "$work/log" | tail -n1)"
    fi
    echo "$line file $hash"
    if [ -n "$keep" ]; then
      cp "$work/log" "$keep/$c-$r.log"
      [ ! -f "$file" ] || cp "$file" "$keep/$c-$r.wav"
    fi
  done
done

# How a file's samples differ from the clean ones: "damaged" when few of them differ (a
# stretch overwritten: what a stray write leaves) or one is not a number, "rendered" when they
# differ throughout (the whole signal came out otherwise: the plug-in did not give the same
# output twice). Prints the verdict, the samples that differ and the largest difference.
compare_samples() { # CLEAN.f32 OTHER.f32
  python3 - "$1" "$2" <<'PY'
import array, math, sys
a, b = array.array("f"), array.array("f")
a.frombytes(open(sys.argv[1], "rb").read())
b.frombytes(open(sys.argv[2], "rb").read())
diffs = [abs(x - y) if math.isfinite(x - y) else math.inf for x, y in zip(a, b) if x != y]
local = len(diffs) < len(a) // 100 or math.inf in diffs
print("damaged" if local else "rendered", len(diffs), "samples, largest", max(diffs, default=0))
PY
}

# A file is clean when its samples are those most exports of its condition wrote.
echo
echo "| condition | crashed | signals | file damaged | file rendered otherwise | file missing |"
echo "| --- | --- | --- | --- | --- | --- |"
for c in "${conditions[@]}"; do
  clean=$(tr ' ' '\n' <<<"${hashes[$c]}" | grep -v -e '^$' -e missing | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }')
  size=$(tr ' ' '\n' <<<"${sizes[$c]}" | grep -v -e '^$' -e '^0$' | sort | uniq -c | sort -rn | awk 'NR == 1 { print $2 }')
  read -r -a h <<<"${hashes[$c]}"
  read -r -a s <<<"${sizes[$c]}"
  damaged=0 other=0 missing=0
  declare -A verdict=()
  for ((k = 0; k < ${#h[@]}; k++)); do
    if [ "${h[$k]}" = missing ] || [ "${s[$k]}" != "$size" ]; then
      missing=$((missing + 1))
    elif [ "${h[$k]}" != "$clean" ]; then
      if [ -z "${verdict[${h[$k]}]:-}" ]; then
        verdict[${h[$k]}]=$(compare_samples "$work/samples-$clean.f32" "$work/samples-${h[$k]}.f32")
        echo "$c: round $((k + 1)) differs: ${verdict[${h[$k]}]}" >&2
      fi
      case "${verdict[${h[$k]}]}" in
        damaged*) damaged=$((damaged + 1)) ;;
        *) other=$((other + 1)) ;;
      esac
    fi
  done
  unset verdict
  n=${crashed[$c]:-0}
  kinds=$(tr ',' '\n' <<<"${signals[$c]:-}" | grep -v '^$' | sort | uniq -c | awk '{ printf "%s%s %s", sep, $2 " " $3, $1; sep = ", " }' | sed 's/  */ /g')
  printf '| %s | %d/%d (%d %%) | %s | %d | %d | %d |\n' "$c" "$n" "$rounds" $((100 * n / rounds)) "${kinds:--}" "$damaged" "$other" "$missing"
done
