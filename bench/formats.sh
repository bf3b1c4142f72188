#!/usr/bin/env bash
# The same offline renders through the VST3 and the LV2 bundle: the multiple of real time of
# the render loop and the wall time of the whole kivo-host process (loading, preparing,
# reading and writing included), each the median of RUNS runs, for a few settings.
#   bash bench/formats.sh [MINUTES] [RUNS]     (defaults: 10 minutes of speech, 5 runs)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../scripts/env.sh"
minutes=${1:-10}
runs=${2:-5}

build="$root/build/$preset"
artefacts="$build/source/KivoPlugin_artefacts/Release"
host="$build/tools/kivo-host"
cmake --build --preset "$preset" --target KivoPlugin_VST3 KivoPlugin_LV2 kivo_host >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Speech, stereo 48 kHz 24-bit: a few sentences repeated to the length asked for.
espeak-ng -v en-us -s 160 --stdout \
  "She sells sea shells by the seashore. Sixty-six sick chicks sat on six slim slick saplings. \
   Sometimes the simplest solutions solve the most serious issues." |
  sox -q -t wav - -r 48000 -b 24 -c 2 "$work/phrase.wav" # espeak-ng's header has no length
phraseSeconds=$(soxi -D "$work/phrase.wav")
repeats=$(awk -v m="$minutes" -v p="$phraseSeconds" 'BEGIN { print int(m * 60 / p) }')
sox -q "$work/phrase.wav" "$work/speech.wav" repeat "$((repeats > 0 ? repeats - 1 : 0))"
echo "input: $(soxi -d "$work/speech.wav") of speech, stereo 48 kHz 24-bit; median of $runs runs"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One format and setting: "<multiple of real time> <wall seconds>"; the output in OUT.
measure() { # PLUGIN OUT SETTINGS...
  local plugin=$1 out=$2 i start line
  shift 2
  : >"$work/speed" && : >"$work/wall"
  for ((i = 0; i < runs; i++)); do
    start=$(date +%s.%N)
    line=$("$host" render "$plugin" "$work/speech.wav" "$out" --progress-lines "$@" | grep '^summary ')
    echo "$start $(date +%s.%N)" | awk '{ print $2 - $1 }' >>"$work/wall"
    echo "$line" | sed -E 's/.*"duration_s": ([0-9.]+).*"render_s": ([0-9.]+).*/\1 \2/' |
      awk '{ print $1 / $2 }' >>"$work/speed"
  done
  echo "$(median <"$work/speed") $(median <"$work/wall")"
}

printf '%-26s %10s %10s %10s %10s\n' settings "VST3 x rt" "LV2 x rt" "VST3 wall" "LV2 wall"
for settings in "" "--preset voice-deess" "--preset voice-resonances" "--preset gentle-mix"; do
  # shellcheck disable=SC2086 # the settings are words
  read -r vst3Speed vst3Wall <<<"$(measure "$artefacts/VST3/OA VoRidod.vst3" "$work/vst3.wav" $settings)"
  # shellcheck disable=SC2086
  read -r lv2Speed lv2Wall <<<"$(measure "$artefacts/LV2/OA VoRidod.lv2" "$work/lv2.wav" $settings)"
  if ! cmp -s "$work/vst3.wav" "$work/lv2.wav"; then
    echo "bench: the formats' renders differ for '${settings:-all slots off}'" >&2
    exit 1
  fi
  printf '%-26s %9.0fx %9.0fx %9.2fs %9.2fs\n' "${settings:-all slots off}" "$vst3Speed" "$lv2Speed" "$vst3Wall" "$lv2Wall"
done
