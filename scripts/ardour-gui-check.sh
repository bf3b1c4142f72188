#!/usr/bin/env bash
# The editor in Ardour's own window, as a user meets it: Debian's Ardour 7.3 with its GUI under
# Xvfb and a small window manager, a session made headless (the Kivo Test Voice on a track
# through the plug-in), xdotool for the mouse and keyboard. For each format:
#   keyboard  after a click on a knob, a switch, the spectrum, and a value box closed with
#             Escape or Return, the X keyboard focus is not in the plug-in's window, and the
#             space bar with the pointer over the editor starts and stops Ardour's transport;
#   typing    a value typed into slot 1's attack box and Return reaches the session (saved and
#             read back); one typed and dropped with Escape does not;
#   presets   (LV2) KIVO_PICKS picks (default 20) from Ardour's preset box with the editor open,
#             alternating "Gentle Mix" and "Voice De-Ess": every port the saved session holds
#             is the preset's value;
#   hidden    wake-ups a second and CPU of Ardour's process with the editor never opened, shown,
#             and closed (Ardour hides the window): closed must wake no more than never opened.
# Screenshots of failures (and KIVO_KEEP=DIR keeps every screenshot and log). Not in CTest:
# window layouts and timing of a real GUI. Usage: bash scripts/ardour-gui-check.sh [vst3] [lv2]
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
cd "$root"

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
need=()
for tool in Xvfb:xvfb xdotool:xdotool matchbox-window-manager:matchbox-window-manager xwininfo:x11-utils \
  ffmpeg:ffmpeg ardour:ardour; do
  command -v "${tool%%:*}" >/dev/null || need+=("${tool#*:}")
done
[ ${#need[@]} -eq 0 ] || as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${need[@]}"

formats=("$@")
[ ${#formats[@]} -gt 0 ] || formats=(vst3 lv2)
picks=${KIVO_PICKS:-20}
artefacts="$root/build/$preset/source/KivoPlugin_artefacts/Release"
vst3="$artefacts/VST3/OA VoRidod.vst3"
lv2="$artefacts/LV2/OA VoRidod.lv2"
[ -d "$vst3" ] && [ -d "$lv2" ] || { echo "build first: bash scripts/run.sh" >&2; exit 1; }

work=$(mktemp -d)
keep=${KIVO_KEEP:-}
[ -z "$keep" ] || mkdir -p "$keep"
pids=()
cleanup() {
  [ ${#pids[@]} -eq 0 ] || kill "${pids[@]}" 2>/dev/null
  pkill -f "^/usr/lib/ardour7/ardour-[0-9.~a-z]+ .*$work" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); shot "fail-$failures"; }
ok() { echo "ok: $*"; }

# A fresh Ardour user: past the first-run wizard, the dummy backend started without asking,
# the plug-in installed.
export HOME="$work/home"
config="$HOME/.config/ardour7"
mkdir -p "$HOME/.lv2" "$HOME/.vst3" "$config/scripts"
touch "$config/.a7"
cat >"$config/config" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="hide-dummy-backend" value="0"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="48000" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1"/>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF
cp "$root/tests/hosts/scripts/kivo_test_voice.lua" "$config/scripts/"
ln -s "$(realpath "$vst3")" "$HOME/.vst3/"
ln -s "$(realpath "$lv2")" "$HOME/.lv2/"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner --force "$HOME/.vst3/OA VoRidod.vst3" >/dev/null 2>&1

export DISPLAY=:$((120 + RANDOM % 100))
Xvfb "$DISPLAY" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
sleep 1
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
pids+=($!)

shot() { # NAME: a screenshot into KIVO_KEEP, or beside this script's output for failures
  local dir=${keep:-$root/build/ardour-gui-check}
  mkdir -p "$dir"
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$dir/$1.png" &&
    echo "  screenshot: $dir/$1.png"
}

rolling() { # whether Ardour's play button is lit (green)
  python3 - "$DISPLAY" <<'EOF'
import subprocess, sys
raw = subprocess.run(["ffmpeg", "-loglevel", "error", "-f", "x11grab", "-video_size", "26x26", "-i", sys.argv[1] + "+145,30",
                      "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True).stdout
green = sum(1 for i in range(0, len(raw) - 2, 3) if raw[i + 1] > raw[i] + 60 and raw[i + 1] > raw[i + 2] + 60)
sys.exit(0 if green > 50 else 1)
EOF
}

stopped() { ! rolling; }

wait_for() { # SECONDS COMMAND...: until the command succeeds
  local until=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $until ] || return 1
    sleep 0.3
  done
}

window_named() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }

# A process's activity over SECONDS: wake-ups a second (context switches of all its threads)
# and CPU in % of a core.
activity() { # PID SECONDS
  local count cpu before after cpu_before cpu_after ticks
  count() { cat /proc/"$1"/task/*/status 2>/dev/null | awk '/ctxt_switches/ {s += $2} END {print s}'; }
  cpu() { awk '{print $14 + $15}' /proc/"$1"/stat 2>/dev/null; }
  ticks=$(getconf CLK_TCK)
  before=$(count "$1") cpu_before=$(cpu "$1")
  sleep "$2"
  after=$(count "$1") cpu_after=$(cpu "$1")
  echo "$(((after - before) / $2)) $(python3 -c "print(round(100 * ($cpu_after - $cpu_before) / $ticks / $2, 1))")"
}

# The plug-in's own X window inside Ardour's window W: the largest descendant made by another
# X client (client IDs differ above the server's resource mask, 0x1fffff on Xvfb).
plugin_window() { # W: prints ID X Y WIDTH HEIGHT (absolute)
  xwininfo -tree -id "$1" | python3 -c '
import re, sys
host = int(sys.argv[1], 0) & ~0x1fffff
best = None
for line in sys.stdin:
    m = re.match(r"\s*(0x[0-9a-f]+) .*?(\d+)x(\d+)\+-?\d+\+-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
    if not m:
        continue
    w, width, height, x, y = int(m[1], 16), int(m[2]), int(m[3]), int(m[4]), int(m[5])
    if w & ~0x1fffff != host and width > 100 and (best is None or width * height > best[3] * best[4]):
        best = (w, x, y, width, height)
if best:
    print(hex(best[0]), *best[1:])
' "$1"
}

focus_in_plugin() { # whether the X focus is in a window of another client than Ardour's main window
  local focus
  focus=$(xdotool getwindowfocus -f 2>/dev/null) || return 1
  [ $((focus & ~0x1fffff)) -ne $((main & ~0x1fffff)) ]
}

saved_values() { # the plug-in's values in the session file: "NAME=VALUE" per line
  python3 - "$session/playback.ardour" <<'EOF'
import sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
for p in root.iter("Processor"):
    if p.get("name") != "OA VoRidod":
        continue
    for c in p.iter("Controllable"):
        if c.get("parameter") is not None:
            print(f'{c.get("name")}={c.get("value")}')
    for port in p.iter("Port"):
        if port.get("symbol") is not None:
            print(f'{port.get("symbol")}={port.get("value")}')
EOF
}

save_session() {
  xdotool mousemove 1100 500
  xdotool key ctrl+s
  sleep 1.5
}

for format in "${formats[@]}"; do
  echo "== $format"
  session="$work/$format"
  FORMAT=$(echo "$format" | tr a-z A-Z)
  made=0
  for _ in 1 2 3; do # Ardour's headless session crashes now and then on its own
    rm -rf "$session"
    KIVO_SESSION="$session" KIVO_STEP=material KIVO_FORMAT="$FORMAT" KIVO_SETTINGS="Slot 1 On=1" \
      timeout 300 ardour7-lua "$root/tests/hosts/ArdourPlayback.lua" >"$work/$format-material.log" 2>&1 && { made=1; break; }
  done
  [ "$made" -eq 1 ] || { fail "$format: the session was not made"; continue; }

  ardour -n -a "$session/playback.ardour" >"$work/$format-ardour.log" 2>&1 &
  ardour_pid=$!
  if ! wait_for 90 window_named "playback - Ardour" >/dev/null; then
    fail "$format: Ardour's window did not open"
    kill "$ardour_pid"
    continue
  fi
  sleep 3
  for _ in 1 2 3; do # a leftover dialog (an engine notice) takes Return
    [ -n "$(window_named "playback - Ardour")" ] && [ -z "$(xdotool search --onlyvisible --class "ardour_dialog" 2>/dev/null)" ] && break
    xdotool key Return
    sleep 1
  done
  main=$(window_named "playback - Ardour")
  process=$(pgrep -f "^/usr/lib/ardour7/ardour-[0-9.~a-z]+ .*$session" | head -n 1)
  [ -n "$process" ] || process=$ardour_pid
  # The mixer (whose meters cost Ardour its own share, editor or not); then the plug-in's
  # editor from the voice strip.
  xdotool mousemove 1578 71 click 1 # the "Mix" button
  sleep 5
  read -r never_opened never_opened_cpu <<<"$(activity "$process" 10)"
  xdotool mousemove 492 207 click --repeat 2 --delay 80 1
  if ! wait_for 20 window_named "voice: OA VoRidod" >/dev/null; then
    fail "$format: the editor did not open"
    kill "$ardour_pid"
    continue
  fi
  sleep 2
  editor_window=$(window_named "voice: OA VoRidod")
  read -r plugin px py pw ph <<<"$(plugin_window "$editor_window")"
  if [ -z "${plugin:-}" ]; then
    fail "$format: no window of the plug-in's in Ardour's"
    kill "$ardour_pid"
    continue
  fi
  echo "  editor: ${pw}x${ph} at $px,$py"
  scale=$(python3 -c "print($pw / 936)")
  at() { python3 -c "print($px + round($1 * $scale), $py + round($2 * $scale))"; }
  read -r shown shown_cpu <<<"$(activity "$process" 10)"

  # Keyboard: where it is after each gesture, and whether space over the editor plays.
  check_keyboard() { # WHAT
    if focus_in_plugin; then
      fail "$format: after $1 the plug-in's window has the keyboard"
      return
    fi
    read -r sx sy <<<"$(at 468 150)" # over the spectrum
    xdotool mousemove "$sx" "$sy"
    sleep 0.3
    xdotool key space
    if wait_for 3 rolling; then
      xdotool key space
      wait_for 3 stopped || true
      ok "$format: after $1 the host keeps the keyboard; space over the editor plays"
    else
      fail "$format: after $1 space over the editor did not start Ardour's transport"
    fi
  }
  click_at() { read -r cx cy <<<"$(at "$1" "$2")"; xdotool mousemove "$cx" "$cy" click 1; sleep 0.7; }
  click_at 57 378; check_keyboard "a click on a knob"
  click_at 125 322; check_keyboard "a click on a switch"
  click_at 125 322; check_keyboard "a click on the same switch"
  click_at 468 150; check_keyboard "a click on the spectrum"
  click_at 57 412; xdotool key Escape; sleep 0.7; check_keyboard "a value box closed with Escape"

  # Typing a value.
  save_session
  attack='^Slot 1 Attack='
  [ "$format" = vst3 ] || attack='^atk0=' # an LV2 port's value, as the host holds it
  before=$(saved_values | grep -E "$attack")
  click_at 57 412
  if focus_in_plugin; then ok "$format: an open value box has the keyboard"; else fail "$format: an open value box did not get the keyboard"; fi
  xdotool type --delay 60 "12"
  xdotool key Return
  sleep 0.7
  check_keyboard "a typed value and Return"
  save_session
  typed=$(saved_values | grep -E "$attack")
  click_at 57 412
  xdotool type --delay 60 "40"
  xdotool key Escape
  sleep 0.7
  save_session
  cancelled=$(saved_values | grep -E "$attack")
  echo "  attack: before $before, typed 12 -> $typed, typed 40 and Escape -> $cancelled"
  if [ "$typed" != "$before" ] && [ "$cancelled" = "$typed" ] && { [ "$format" = vst3 ] || [ "$typed" = "atk0=12" ]; }; then
    ok "$format: a typed value reaches the session, a cancelled one does not"
  else
    fail "$format: typing a value"
  fi

  # Preset picks with the editor open (Ardour's preset box in the plug-in window's bar).
  if [ "$format" = lv2 ]; then
    declare -A preset_values=()
    for name in "Gentle Mix" "Voice De-Ess"; do
      preset_values[$name]=$(python3 - "$lv2/manifest.ttl" "$name" <<'EOF'
import re, sys
for block in open(sys.argv[1]).read().split("a pset:Preset")[1:]:
    if f'rdfs:label "{sys.argv[2]}"' in block.split("pset:Preset")[0]:
        for symbol, value in re.findall(r'lv2:symbol\s+"([^"]+)"\s*;\s*pset:value\s+([-0-9.eE]+)', block):
            print(f"{symbol}={float(value):g}")
EOF
)
      [ -n "${preset_values[$name]}" ] || fail "$format: no preset \"$name\" in the bundle"
    done
    bad=0
    read -r wx wy <<<"$(xwininfo -id "$editor_window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} END {print x, y}')"
    bx=$((wx + 704)) by=$((wy + 16)) # the box's right end, which stays as its name changes
    for pick in $(seq 1 "$picks"); do
      name="Gentle Mix"
      [ $((pick % 2)) -eq 0 ] && name="Voice De-Ess"
      xdotool mousemove "$bx" "$by" click 1
      sleep 0.8
      [ -z "${KIVO_DEBUG:-}" ] || shot "$format-menu-$pick"
      # The menu lists the presets 18 pixels apart: below the box while none is chosen, else
      # with the chosen one under the pointer.
      index=0
      [ "$name" = "Gentle Mix" ] || index=1
      if [ "$pick" -eq 1 ]; then offset=$((22 + 18 * index)); else offset=$((18 * (index - current))); fi
      xdotool mousemove "$bx" $((by + offset)) click 1
      current=$index
      sleep 1.5
      [ -z "$keep" ] || shot "$format-pick-$pick"
      save_session
      got=$(saved_values | python3 -c '
import sys
print("\n".join(sorted(f"{k}={float(v):g}" for k, v in (l.strip().split("=", 1) for l in sys.stdin if "=" in l))))')
      missing=$(comm -23 <(echo "${preset_values[$name]}" | sort) <(echo "$got"))
      if [ -n "$missing" ]; then
        bad=$((bad + 1))
        echo "  pick $pick ($name): the session differs from the preset at $(echo "$missing" | tr '\n' ' ')"
        shot "$format-pick-$pick-differs"
      fi
    done
    if [ "$bad" -eq 0 ]; then ok "$format: $picks preset picks with the editor open, every one applied"; else fail "$format: $bad of $picks preset picks left other values"; fi
  fi

  # Hidden: the plug-in window closed with its close box, as a user does (Ardour hides it).
  read -r wx wy ww <<<"$(xwininfo -id "$editor_window" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF} /Width/ {w = $NF} END {print x, y, w}')"
  xdotool mousemove $((wx + ww - 13)) $((wy - 11)) click 1 # the window manager's close box
  sleep 3
  [ -z "$(window_named "voice: OA VoRidod")" ] || fail "$format: the editor's window did not close"
  read -r hidden hidden_cpu <<<"$(activity "$process" 10)"
  echo "  Ardour, wake-ups a second and % of a core: editor never opened $never_opened, $never_opened_cpu %;" \
    "shown $shown, $shown_cpu %; closed $hidden, $hidden_cpu %"
  if [ "$hidden" -le $((never_opened + 30)) ]; then ok "$format: a closed editor costs no more than a never-opened one"; else fail "$format: a closed editor costs $((hidden - never_opened)) wake-ups a second more than a never-opened one"; fi

  [ -z "$keep" ] || cp "$work/$format-ardour.log" "$keep/"
  kill "$ardour_pid" 2>/dev/null
  wait "$ardour_pid" 2>/dev/null
done

echo "failures: $failures"
[ "$failures" -eq 0 ]
