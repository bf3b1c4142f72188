#!/usr/bin/env bash
# The LV2 bundle in Audacity (Debian's 3.2, which hosts LV2 only), headless under Xvfb and
# driven through its mod-script-pipe module: does the first scan take the plug-in without an
# "Incompatible plugin(s)" message, is it in the Effect menu with our presets, and what does
# applying it to a file give against kivo-host's render of the same settings (and an effect of
# Ardour's applied the same way, for comparison).
# Not part of CTest: Audacity's dialogs can block the pipe. Usage: scripts/audacity-check.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
command -v audacity >/dev/null || as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends audacity
command -v Xvfb >/dev/null || as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xvfb
command -v xdotool >/dev/null || as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends xdotool

bundle="$root/build/$preset/source/KivoPlugin_artefacts/Release/LV2/OA VoRidod.lv2"
host="$root/build/$preset/tools/kivo-host"
[ -d "$bundle" ] && [ -x "$host" ] || { echo "build first: bash scripts/run.sh" >&2; exit 1; }

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
pids=()
cleanup() { kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT

# A fresh Audacity user with the bundle installed and the scripting module on.
export HOME="$work/home"
mkdir -p "$HOME/.lv2" "$HOME/.config/audacity"
cp -r "$bundle" "$HOME/.lv2/"
module=/usr/lib/audacity/modules/mod-script-pipe.so
cat >"$HOME/.config/audacity/audacity.cfg" <<EOF
[Module]
mod-script-pipe=1
[ModulePath]
mod-script-pipe=$module
[ModuleDateTime]
mod-script-pipe=$(date -u -r "$module" +%Y-%m-%dT%H:%M:%S)
EOF

Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
pids+=($!)
to=/tmp/audacity_script_pipe.to.$(id -u)
from=/tmp/audacity_script_pipe.from.$(id -u)
pipe() {
  timeout "${pipe_seconds:-60}" python3 - "$to" "$from" "$@" <<'EOF'
import sys, time
to = open(sys.argv[1], 'w')
fr = open(sys.argv[2], 'rb', buffering=0)
for command in sys.argv[3:]:
    to.write(command + '\n'); to.flush()
    reply = b''
    while b'BatchCommand finished:' not in reply or not reply.endswith(b'\n\n'):
        chunk = fr.read(65536)
        if not chunk:
            time.sleep(0.02)
        reply += chunk
    sys.stdout.write(reply.decode('utf-8', 'replace'))
EOF
}

# Audacity's temporary projects: one left by a killed Audacity brings up Crash Recovery.
rm -rf "/var/tmp/audacity-$(id -un)"
start_audacity() {
  rm -f "$to" "$from"
  DISPLAY=$display audacity >"$work/audacity.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 60); do [ -p "$from" ] && break; sleep 1; done
  [ -p "$from" ] || { echo "no scripting pipe: is mod-script-pipe loaded?" >&2; exit 1; }
  sleep 4
  # The welcome dialog comes up at every start and holds the commands back.
  for w in $(DISPLAY=$display xdotool search --name "Welcome to Audacity" 2>/dev/null); do
    DISPLAY=$display xdotool windowclose "$w"
  done
  sleep 1
}

# The first start scans the plug-ins and makes the pipes anew afterwards: quit, or stop it and
# clear its temporary project (which would bring up Crash Recovery), and start again.
start_audacity
pipe_seconds=15 pipe 'Exit:' >/dev/null 2>&1 || true
for _ in $(seq 1 10); do kill -0 "${pids[-1]}" 2>/dev/null || break; sleep 1; done
kill -9 "${pids[-1]}" 2>/dev/null && wait "${pids[-1]}" 2>/dev/null || true
rm -rf "/var/tmp/audacity-$(id -un)"
start_audacity

registry="$HOME/.config/audacity/pluginregistry.cfg"
if grep -A12 "Path=urn:ostrel-audio:oa-voridod" "$registry" | grep -q "Valid=1"; then
  echo "scan: OA VoRidod registered as valid (no \"Incompatible plugin(s)\" message)"
else
  echo "scan: OA VoRidod not registered as valid"
fi

menus=$(pipe 'GetInfo: Type=Menus Format=Brief')
if grep -q '"OA VoRidod..."' <<<"$menus"; then echo "menu: Effect > OA VoRidod..."; else echo "menu: not in the Effect menu"; fi

# Audacity's scripting names a port by its lv2:name and wants every input port: all at their
# defaults, slot 4 on in De-Ess.
command=$(python3 - "$bundle/dsp.ttl" <<'EOF'
import re, sys
ttl = open(sys.argv[1]).read()
parts = []
for port in re.findall(r'a lv2:InputPort , lv2:ControlPort ;(.*?)\]', ttl, re.S):
    name = re.search(r'lv2:name "([^"]+)"', port).group(1)
    symbol = re.search(r'lv2:symbol "([^"]+)"', port).group(1)
    value = float(re.search(r'lv2:default ([-0-9.e+]+)', port).group(1))
    parts.append('"%s"=%g' % (name, 1 if symbol in ('on3', 'deess3') else value))
print('OaVoridod: ' + ' '.join(parts))
EOF
)
sox -n -r 48000 -c 2 -e float -b 32 "$work/in.wav" synth 4 pinknoise vol 0.3 : synth 2 sine 6500 vol 0.2
pipe "Import2: Filename=$work/in.wav" 'SelectAll:' "$command" "Export2: Filename=$work/audacity.wav NumChannels=2" >"$work/apply.log" || true
"$host" render "$bundle" "$work/in.wav" "$work/kivo.wav" --set on3=on --set deess3=on >/dev/null
sox -D "$work/kivo.wav" -b 16 "$work/kivo16.wav" 2>/dev/null
peak() { sox -m -v 1 "$1" -v -1 "$2" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p'; }
if [ -f "$work/audacity.wav" ]; then
  echo "apply: Audacity's export against the input, peak difference $(peak "$work/audacity.wav" "$work/in.wav")"
  echo "apply: Audacity's export against kivo-host's render (16-bit), peak difference $(peak "$work/audacity.wav" "$work/kivo16.wav")"
else
  echo "apply: no export; Audacity said:"; cat "$work/apply.log"
fi

# A factory preset by name, as the dialog's Manage menu applies it: that works, and gives
# kivo-host's render of the same preset (both at Audacity's 16 bits). And a mono track:
# Audacity feeds it to the first input port only.
pipe 'SelectAll:' 'RemoveTracks:' "Import2: Filename=$work/in.wav" 'SelectAll:' \
  'OaVoridod: Use_Preset="Factory Preset:Voice De-Ess"' \
  "Export2: Filename=$work/preset.wav NumChannels=2" >"$work/preset.log" || true
"$host" render "$bundle" "$work/in.wav" "$work/kivo-preset.wav" --preset voice-deess >/dev/null
sox -D "$work/kivo-preset.wav" -b 16 "$work/kivo-preset16.wav" 2>/dev/null
if [ -f "$work/preset.wav" ]; then
  echo "preset: Use_Preset=\"Factory Preset:Voice De-Ess\" against kivo-host --preset voice-deess (16-bit), peak difference $(peak "$work/preset.wav" "$work/kivo-preset16.wav")"
else
  echo "preset: no export; Audacity said:"; cat "$work/preset.log"
fi
sox "$work/in.wav" -c 1 "$work/mono.wav" remix 1
pipe 'SelectAll:' 'RemoveTracks:' "Import2: Filename=$work/mono.wav" 'SelectAll:' \
  'OaVoridod: Use_Preset="Factory Preset:Voice De-Ess"' "Export2: Filename=$work/preset-mono.wav NumChannels=1" \
  >/dev/null || true
"$host" render "$bundle" "$work/mono.wav" "$work/kivo-mono.wav" --preset voice-deess >/dev/null
sox -D "$work/kivo-mono.wav" -b 16 "$work/kivo-mono16.wav" 2>/dev/null
rms() { sox -m -v 1 "$1" -v -1 "$2" -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p'; }
[ -f "$work/preset-mono.wav" ] &&
  echo "mono: Audacity's mono track against kivo-host's mono render: RMS of the difference $(rms "$work/preset-mono.wav" "$work/kivo-mono16.wav")"

# For comparison, Ardour's ACE Delay applied the same way with its output gain at -60 dB: in
# Audacity 3.2 the export comes out at the gain's default, 0 dB, so a scripted Apply runs an
# LV2 effect with its defaults, whatever the command gives.
if grep -q '"ACE Delay..."' <<<"$menus"; then
  pipe 'SelectAll:' 'AceDelay: Invert=0 "Sync BPM"=0 Time=160 Divisor=4 "Dry/Wet"=50 Feedback=20 LPF=6000 "Output Gain"=-60 Enable=1' \
    "Export2: Filename=$work/ace.wav NumChannels=2" >/dev/null || true
  level() { sox "$1" -n stat 2>&1 | sed -n 's/^Maximum amplitude: *//p'; }
  [ -f "$work/ace.wav" ] && echo "apply: ACE Delay told \"Output Gain\"=-60: peak $(level "$work/ace.wav") (before: $(level "$work/audacity.wav"))"
fi
pipe 'Exit:' >/dev/null || true
