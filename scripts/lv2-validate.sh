#!/usr/bin/env bash
# Validates an LV2 bundle's Turtle against the schemas of the LV2 specifications with
# sord_validate, the files by their own paths: Debian's lv2_validate passes its arguments on
# unquoted, so the files of "OA VoRidod.lv2" were never read and it still found 0 errors.
# Fails on any error or warning, and unless every file was read.
#
#   bash scripts/lv2-validate.sh BUNDLE
set -euo pipefail
bundle=${1:?usage: lv2-validate.sh BUNDLE}
wrapper=$(command -v lv2_validate) || { echo "lv2-validate: needs lv2_validate (Debian's lv2-dev)" >&2; exit 1; }
# The specifications lv2_validate itself checks against.
specDir=$(sed -n 's/^LV2DIR="\(.*\)"$/\1/p' "$wrapper")
mapfile -t specs < <(sed -n 's|^ *"\$LV2DIR/\([^"]*\)".*|'"$specDir"'/\1|p' "$wrapper")
[ ${#specs[@]} -gt 0 ] || { echo "lv2-validate: no specifications listed in $wrapper" >&2; exit 1; }
files=("$bundle"/*.ttl)
[ -f "${files[0]}" ] || { echo "lv2-validate: no Turtle files in $bundle" >&2; exit 1; }

out=$(sord_validate "${specs[@]}" "${files[@]}" 2>&1) || true
printf '%s\n' "$out"
expected=$((${#specs[@]} + ${#files[@]}))
if ! grep -q "^Found 0 errors among $expected files" <<<"$out" || grep -q -i -E 'warning|error:' <<<"$out"; then
  echo "lv2-validate: $bundle does not validate (${#files[@]} of its files and ${#specs[@]} specification files)" >&2
  exit 1
fi
