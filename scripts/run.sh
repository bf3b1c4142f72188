#!/usr/bin/env bash
# The main job: set up, build the plug-in, install the bundle into ~/.vst3 and render a
# spoken phrase through the installed bundle with the command-line host, offline, as a
# DAW exports.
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

out="$root/out"
mkdir -p "$out"
input="$out/demo-input.wav"
if command -v espeak-ng >/dev/null 2>&1; then
  espeak-ng -v en-us -s 150 -w "$input" \
    "She sells sea shells by the seashore, and the shells she sells are surely seashells."
else
  # No speech synthesiser: a two-second tone with a hiss burst stands in.
  sox -n -r 48000 -c 1 "$input" synth 2 sine 220 synth 2 whitenoise mix 2>/dev/null \
    || { echo "neither espeak-ng nor sox is installed" >&2; exit 1; }
fi

"$host" info "$installed" >"$out/info.txt"
sed -n 1,12p "$out/info.txt"
"$host" render "$installed" "$input" "$out/demo-output.wav" --block 512 \
  --set on3=on --set deess3=on
echo "input:  $input"
echo "output: $out/demo-output.wav"
