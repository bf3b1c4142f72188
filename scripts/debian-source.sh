# Debian source packages from a suite other than the machine's own (for JUCE and the VST3
# SDK), through a private deb-src list that reuses the machine's mirror: the machine's apt
# sources are never changed. Sourced by setup.sh and juce-upgrade-check.sh, which set $deps
# and log().

# The Debian mirror of this machine: the first URI of an entry for a plain suite
# (bookworm, not bookworm-security or bookworm-updates).
debian_mirror() {
  {
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -r "$f" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
           { uri = ""; plain = 0
             for (i = 1; i <= NF; i++) {
               if ($i ~ /^URIs:/) { split($i, u, /[ \t]+/); uri = u[2] }
               if ($i ~ /^Suites:/) { n = split($i, s, /[ \t]+/); for (j = 2; j <= n; j++) if (s[j] !~ /-/) plain = 1 }
             }
             if (uri != "" && plain) print uri }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -r "$f" ] || continue
      sed -E -n 's/^deb[ \t]+(\[[^]]*\][ \t]+)?([^ \t]+)[ \t]+([^ \t-]+)[ \t].*/\2/p' "$f"
    done
  } | grep -v -i security | head -n 1
}

source_apt_dir() { if [ "$1" = trixie ]; then echo "$deps/apt"; else echo "$deps/apt-$1"; fi; }

# apt-get (or apt-cache) against a private list for a suite, with its own lists and caches:
# source_apt SUITE TOOL ARGS... Source packages only for trixie (setup's suite); binary
# packages too (`apt-get download`) for the others.
source_apt() {
  local suite=$1 tool=$2 dir
  dir=$(source_apt_dir "$suite")
  shift 2
  mkdir -p "$dir/lists/partial" "$dir/cache/archives/partial"
  if [ ! -f "$dir/sources.list" ]; then
    local mirror
    mirror=$(debian_mirror)
    [ -n "$mirror" ] || { echo "debian-source: no Debian mirror found in /etc/apt" >&2; exit 1; }
    {
      echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} $suite main"
      [ "$suite" = trixie ] || echo "deb [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} $suite main"
    } >"$dir/sources.list"
  fi
  "$tool" -q -o Dir::Etc::sourcelist="$dir/sources.list" -o Dir::Etc::sourceparts=- -o Dir::State::status=/dev/null \
    -o Dir::State::lists="$dir/lists" -o Dir::Cache="$dir/cache" \
    -o Dir::Cache::archives="$dir/cache/archives" -o APT::Sandbox::User=root "$@"
}
source_lists_ready() { ls "$(source_apt_dir "$1")/lists/"*Sources* >/dev/null 2>&1; }

# A source package's versions in a suite's lists, newest first (source_versions SUITE NAME
# UPSTREAM): every Debian revision of UPSTREAM, or every version when UPSTREAM is empty.
source_versions() {
  local pattern="^([0-9]+:)?${3//./\\.}([+~-]|$)"
  [ -n "${3:-}" ] || pattern=.
  source_apt "$1" apt-cache showsrc "$2" 2>/dev/null | sed -n 's/^Version: //p' \
    | grep -E "$pattern" | sort -V -r -u || true
}
source_version() { source_versions "$@" | head -n 1; }

# Downloads a source package (fetch_source SUITE NAME UPSTREAM DIR [apt-get source options])
# into DIR, unpacked with Debian's patches unless the options say otherwise: the newest
# version whose files the mirror serves (an index can name a version before the mirror has
# it). The lists are refreshed when none can be had (Debian replaced a revision).
fetch_source() {
  local suite=$1 name=$2 upstream=$3 into=$4 version attempt
  shift 4
  for attempt in 1 2; do
    if [ "$attempt" = 2 ] || ! source_lists_ready "$suite"; then source_apt "$suite" apt-get update; fi
    for version in $(source_versions "$suite" "$name" "$upstream"); do
      log "fetching $name $version from Debian's $suite suite"
      rm -rf "$into"; mkdir -p "$into"
      (cd "$into" && source_apt "$suite" apt-get source "$@" "$name=$version") && return 0
    done
  done
  echo "debian-source: Debian's $suite suite has no $name ${upstream:-at all} that can be fetched" >&2
  return 1
}
