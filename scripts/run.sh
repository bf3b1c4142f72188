#!/usr/bin/env bash
# The main job: set up, build the plug-in, install the VST3 bundle into ~/.vst3 with our
# presets in the per-user VST3 preset folder and the LV2 bundle into ~/.lv2, and de-ess a
# folder of speech through the installed VST3 bundle with the command-line host's batch:
# offline, as a DAW exports. One file goes through the installed LV2 plug-in too.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"

bash scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" --target KivoPlugin_VST3 KivoPlugin_LV2 kivo_host

build="$root/build/$preset"
artefacts="$build/source/KivoPlugin_artefacts/Release"
[ "$preset" = debug ] && artefacts="$build/source/KivoPlugin_artefacts/Debug"
host="$build/tools/kivo-host"

install_bundle() { # BUNDLE FOLDER: the path of the installed copy on stdout
  local copy
  copy="$2/$(basename "$1")"
  mkdir -p "$2"
  rm -rf "$copy"
  cp -R "$1" "$copy"
  echo "$copy"
}
installed=$(install_bundle "$artefacts/VST3/OA VoRidod.vst3" "$HOME/.vst3")
echo "installed: $installed"
echo "installed: $(install_bundle "$artefacts/LV2/OA VoRidod.lv2" "$HOME/.lv2")"

presets="$HOME/.vst3/presets/Ostrel Audio/OA VoRidod"
"$host" presets "$installed" --write "$presets"

# A small folder of speech: three voices at three speeds, as WAV and FLAC at 48 kHz.
out="$root/out"
speech="$out/speech"
mkdir -p "$speech"
"$host" info "$installed" >"$out/info.txt"
sed -n 1,12p "$out/info.txt"
say() { # VOICE WORDS_PER_MINUTE FILE TEXT
  mkdir -p "$(dirname "$3")"
  espeak-ng -v "$1" -s "$2" --stdout "$4" | sox -q -t wav - -r 48000 -b 24 "$3"
}
say en-us 150 "$speech/episode-01.wav" \
  "She sells sea shells by the seashore, and the shells she sells are surely seashells. So if she sells shells on the seashore, I'm sure she sells seashore shells."
say en-gb+f3 180 "$speech/episode-02.flac" \
  "Sixty-six sick chicks sat on six slim slick slender saplings, while Susan's sister sewed soft silk shirts for the sailors."
say en-gb-scotland 125 "$speech/interviews/guest-01.wav" \
  "Sometimes the simplest solutions solve the most serious issues, so stay focused, stay curious, and listen closely."

# De-ess the folder: every file rendered offline on its own instance, with what was removed
# (NAME.delta.EXT) and a report (NAME.report.png and .json) beside each output.
"$host" batch "$installed" --out "$out" --preset voice-deess --delta --report --force "$speech"

# The same file through the installed LV2 plug-in, found by its URI, sounds the same.
mkdir -p "$out/lv2"
"$host" render urn:ostrel-audio:oa-voridod "$speech/episode-01.wav" "$out/lv2/episode-01.wav" --preset voice-deess >/dev/null
if ! cmp -s "$out/episode-01.wav" "$out/lv2/episode-01.wav"; then
  echo "run: the LV2 render of episode-01.wav differs from the VST3 batch's" >&2
  exit 1
fi
echo "LV2 (urn:ostrel-audio:oa-voridod): episode-01.wav rendered bit-identical to the VST3 batch"
