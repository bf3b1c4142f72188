#!/bin/sh
# Fails unless MODULE's dynamic symbol table defines exactly the symbols named after it:
# a plug-in module exports its entry points and nothing else.
#   exported-symbols.sh MODULE SYMBOL...
module=$1
shift
[ -f "$module" ] || { echo "no module at $module"; exit 1; }
actual=$(nm -D --defined-only "$module" | awk '{ print $NF }' | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$actual" != "$expected" ]; then
  echo "$module exports $(printf '%s\n' "$actual" | grep -c .) symbols; expected only: $*"
  printf '%s\n' "$actual" | grep -v -x -F "$expected" | head -n 20 | sed 's/^/  unexpected: /'
  printf '%s\n' "$expected" | grep -v -x -F "$actual" | sed 's/^/  missing: /'
  exit 1
fi
echo "$(basename "$module"): exports only $*"
