#!/usr/bin/env bash
# The main job: set up, build the plug-in, install the bundle into ~/.vst3 and our presets
# into the per-user VST3 preset folder, and de-ess a folder of speech through the installed
# bundle with the command-line host's batch: offline, as a DAW exports.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"

bash scripts/setup.sh
cmake --preset "$preset"
cmake --build --preset "$preset" --target KivoPlugin_VST3 kivo_host

build="$root/build/$preset"
bundle="$build/source/KivoPlugin_artefacts/Release/VST3/OA VoRidod.vst3"
[ "$preset" = debug ] && bundle="$build/source/KivoPlugin_artefacts/Debug/VST3/OA VoRidod.vst3"
host="$build/tools/kivo-host"

installed="$HOME/.vst3/OA VoRidod.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -R "$bundle" "$installed"
echo "installed: $installed"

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
