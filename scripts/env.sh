# Shared by the scripts: ccache hits across clones of the project (CI builds a fresh
# clone each time), and the build preset.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-5G}
preset=${KIVO_PRESET:-release}
