#!/usr/bin/env bash
# The sharded batch on a real scheduler: starts a one-node Slurm cluster on this machine
# (Debian's slurm-wlm and munge, installed if missing; configuration, keys, state and logs in
# a temporary folder; daemons started here and stopped by their PIDs, no systemd), then
#   1. submits a small folder of speech as an array of 4 shares and the dependent merge
#      (scripts/slurm/submit.sh), waits for both, and checks that the merged summary is what
#      one unsharded batch writes (times aside) and that every output is byte for byte the
#      same;
#   2. submits it again with one input broken: its share fails, Slurm cancels the merge, and
#      no summary.json claims the batch.
# Needs root (slurmd runs jobs as their users) and the release build (kivo-host, the VST3
# bundle), or KIVO_HOST and KIVO_VST3.
#
#   bash scripts/slurm-check.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

artefacts="$root/build/release/source/KivoPlugin_artefacts/Release"
host=${KIVO_HOST:-"$root/build/release/tools/kivo-host"}
vst3=${KIVO_VST3:-"$artefacts/VST3/OA VoRidod.vst3"}
[ -x "$host" ] && [ -d "$vst3" ] || { echo "slurm-check: build the release preset first" >&2; exit 1; }
[ "$(id -u)" -eq 0 ] || { echo "slurm-check: needs root (slurmd starts jobs as their users)" >&2; exit 1; }
log() { printf '[slurm-check] %s\n' "$*"; }

missing=()
for p in slurmctld slurmd slurm-client munge espeak-ng sox; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

work=$(mktemp -d /tmp/kivo-slurm.XXXXXX)
chmod 755 "$work"
pids=()
stop() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  done
  rm -rf "$work"
}
trap stop EXIT

# munge: a key of its own and a socket of its own, beside any munge the machine runs.
mkdir -p "$work/munge"
dd if=/dev/urandom of="$work/munge/munge.key" bs=1024 count=1 status=none
chmod 700 "$work/munge"
chmod 400 "$work/munge/munge.key"
socket="$work/munge/munge.socket"
munged --force --socket="$socket" --key-file="$work/munge/munge.key" --pid-file="$work/munge/munged.pid" \
  --log-file="$work/munge/munged.log" --seed-file="$work/munge/munged.seed"
pids+=("$(cat "$work/munge/munged.pid")")

# One node, this machine, with its cores, on the loopback address (whatever the host name
# resolves to); ports away from the defaults.
node=$(hostname -s)
cpus=$(nproc)
memory=$(awk '/MemTotal/ { print int($2 / 1024 / 2) }' /proc/meminfo)
mkdir -p "$work/state" "$work/spool"
export SLURM_CONF="$work/slurm.conf"
cat >"$SLURM_CONF" <<CONF
ClusterName=kivo
SlurmctldHost=$node(127.0.0.1)
SlurmctldPort=16817
SlurmdPort=16818
SlurmUser=root
SlurmdUser=root
AuthType=auth/munge
AuthInfo=socket=$socket
CredType=cred/munge
StateSaveLocation=$work/state
SlurmdSpoolDir=$work/spool
SlurmctldPidFile=$work/slurmctld.pid
SlurmdPidFile=$work/slurmd.pid
SlurmctldLogFile=$work/slurmctld.log
SlurmdLogFile=$work/slurmd.log
ProctrackType=proctrack/linuxproc
TaskPlugin=task/none
SelectType=select/cons_tres
SelectTypeParameters=CR_Core
SchedulerType=sched/backfill
MpiDefault=none
ReturnToService=2
MinJobAge=3600
JobCompType=jobcomp/none
AccountingStorageType=accounting_storage/none
NodeName=$node NodeAddr=127.0.0.1 CPUs=$cpus RealMemory=$memory State=UNKNOWN
PartitionName=kivo Nodes=$node Default=YES MaxTime=INFINITE State=UP
CONF
slurmctld -f "$SLURM_CONF"
slurmd -f "$SLURM_CONF"
for _ in $(seq 100); do [ -s "$work/slurmctld.pid" ] && [ -s "$work/slurmd.pid" ] && break; sleep 0.1; done
pids+=("$(cat "$work/slurmd.pid")" "$(cat "$work/slurmctld.pid")")
for _ in $(seq 300); do
  sinfo -h -o '%t' 2>/dev/null | grep -q -E '^(idle|mix|alloc)' && break
  sleep 0.2
done
sinfo -h -o '%t' | grep -q -E '^(idle|mix|alloc)' || { tail -n 20 "$work/slurmctld.log" "$work/slurmd.log" >&2; exit 1; }
log "one-node cluster up: $node, $cpus cores"

# A small folder of speech: five voices, WAV and FLAC, one in a subfolder.
speech="$work/speech"
mkdir -p "$speech/interviews"
i=0
for voice in en-us en-gb+f3 en-gb-scotland en-us+m3 en-gb; do
  i=$((i + 1))
  ext=wav
  [ $((i % 2)) -eq 0 ] && ext=flac
  where="$speech"
  [ $i -eq 5 ] && where="$speech/interviews"
  espeak-ng -v "$voice" -s $((120 + 15 * i)) --stdout \
    "Episode $i. She sells sea shells by the seashore, and Susan's sister sews soft silk shirts." |
    sox -q -t wav - -r 48000 -b 24 "$where/episode-$i.$ext"
done
settings=(--preset voice-deess --delta)

# job state: the one word scontrol gives, PENDING .. COMPLETED, FAILED, CANCELLED
state() { scontrol show job "$1" 2>/dev/null | sed -n 's/.*JobState=\([A-Z_]*\).*/\1/p' | sort -u | paste -sd, -; }
wait_done() { # JOB...: until no task of them is pending or running
  local job s
  for _ in $(seq 900); do
    s=""
    for job in "$@"; do s+="$(state "$job"),"; done
    [[ $s =~ PENDING|RUNNING|CONFIGURING|COMPLETING ]] || return 0
    sleep 0.2
  done
  echo "slurm-check: jobs $* did not finish" >&2
  return 1
}
# summary.json without what takes time, and with the outputs' folder as OUT
comparable() { sed -e '/"render_s"/d' -e '/"totals"/,$d' -e "s|$(dirname "$1")|OUT|g" "$1"; }

log "an unsharded batch, for comparison"
"$host" batch "$vst3" --out "$work/whole" --quiet "${settings[@]}" "$speech"

log "4 shares as an array job, and the merge after it"
cd "$work"
read -r array merge < <(KIVO_HOST="$host" bash "$root/scripts/slurm/submit.sh" 4 "$vst3" "$work/sharded" \
  "${settings[@]}" "$speech")
wait_done "$array" "$merge"
log "array $array: $(state "$array"); merge $merge: $(state "$merge")"
[ "$(state "$array")" = COMPLETED ] && [ "$(state "$merge")" = COMPLETED ] ||
  { cat "$work/sharded/slurm-logs/"* >&2; exit 1; }
ls "$work/sharded"/summary-*-of-4.json
diff <(comparable "$work/whole/summary.json") <(comparable "$work/sharded/summary.json") ||
  { echo "slurm-check: the merged summary differs from the batch's" >&2; exit 1; }
compared=0
while IFS= read -r -d '' file; do
  name=${file#"$work/whole/"}
  cmp -s "$file" "$work/sharded/$name" || { echo "slurm-check: $name differs" >&2; exit 1; }
  compared=$((compared + 1))
done < <(find "$work/whole" -type f \( -name '*.wav' -o -name '*.flac' \) -print0)
[ "$compared" -eq 10 ] || { echo "slurm-check: $compared outputs, not 10" >&2; exit 1; }
log "the merged summary is the batch's, and $compared outputs are byte for byte the same"

log "again with one input broken: its share fails, and the merge is cancelled"
cp -R "$speech" "$work/broken"
printf 'not audio' >"$work/broken/episode-3.wav"
read -r array merge < <(KIVO_HOST="$host" bash "$root/scripts/slurm/submit.sh" 4 "$vst3" "$work/failing" \
  "${settings[@]}" "$work/broken")
wait_done "$array" "$merge"
log "array $array: $(state "$array"); merge $merge: $(state "$merge")"
[[ $(state "$array") == *FAILED* ]] || { echo "slurm-check: the array did not fail" >&2; exit 1; }
[ "$(state "$merge")" = CANCELLED ] || { echo "slurm-check: the merge was not cancelled" >&2; exit 1; }
[ ! -e "$work/failing/summary.json" ] || { echo "slurm-check: a summary.json claims the failed batch" >&2; exit 1; }
"$host" merge "$work/failing" >/dev/null 2>"$work/merge.err" && { echo "slurm-check: merge passed" >&2; exit 1; }
grep -q 'failed in share 3 of 4: episode-3.wav' "$work/merge.err" || { cat "$work/merge.err" >&2; exit 1; }
log "the failed share shows: $(cat "$work/merge.err")"
log "passed"
