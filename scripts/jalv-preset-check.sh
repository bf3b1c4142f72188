#!/usr/bin/env bash
# jalv, lilv's reference host, applies each of the LV2 bundle's presets through its console's
# preset command: afterwards every control the preset sets (as `kivo-host presets` lists
# them) holds that value, and every other control its default. jalv runs on a JACK server of
# its own with the dummy driver (no sound card), started and stopped here.
#
#   bash scripts/jalv-preset-check.sh LV2_BUNDLE KIVO_HOST
set -euo pipefail
bundle=${1:?usage: jalv-preset-check.sh LV2_BUNDLE KIVO_HOST}
host=${2:?usage: jalv-preset-check.sh LV2_BUNDLE KIVO_HOST}
uri=urn:ostrel-audio:oa-voridod

work=$(mktemp -d)
export JACK_NO_AUDIO_RESERVATION=1 JACK_DEFAULT_SERVER="kivo-check-$$"
jackd -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 512 >"$work/jackd.log" 2>&1 &
jack=$!
trap 'kill "$jack" 2>/dev/null; wait "$jack" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/lv2"
ln -s "$(realpath "$bundle")" "$work/lv2/"

# "NAME=VALUE" for every control after the console's commands; jalv prints them once at the
# start and once per `controls`.
controls_after() { # COMMANDS
  printf '%s\ncontrols\n' "$1" | LV2_PATH="$work/lv2" timeout 20 jalv -n "kivo-check-$$-$RANDOM" "$uri" 2>/dev/null |
    sed -e 's/^\(> \)*//' | awk -F' = ' 'NF == 2 { print $1 "=" $2 + 0 }' | tail -n 40
}
for _ in $(seq 50); do
  controls_after "" >"$work/defaults" && [ "$(wc -l <"$work/defaults")" -eq 40 ] && break
  sleep 0.2
done
[ "$(wc -l <"$work/defaults")" -eq 40 ] || { echo "jalv-preset-check: jalv gave no controls" >&2; cat "$work/jackd.log" >&2; exit 1; }

failed=0
while read -r name; do
  read -r settings
  expected=$(cp "$work/defaults" /dev/stdout)
  for setting in $settings; do
    id=${setting%%=*} value=${setting#*=}
    case "$value" in on) value=1 ;; off) value=0 ;; esac
    expected=$(sed "s/^$id=.*/$id=$(awk -v v="$value" 'BEGIN { print v + 0 }')/" <<<"$expected")
  done
  got=$(controls_after "preset $uri:preset-$name")
  if [ "$got" = "$expected" ]; then
    echo "jalv applies $name"
  else
    echo "jalv did not apply $name:" >&2
    diff <(echo "$expected") <(echo "$got") >&2 || true
    failed=1
  fi
done < <("$host" presets | awk 'NR % 2 == 1 { print $1; next } { $1 = $1; print }')
exit $failed
