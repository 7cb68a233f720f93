#!/usr/bin/env bash
# Load on one rollway-server over loopback, bounded in time: registrations, logins, board reads
# (top 100 and around-me), run submissions, then the time the verifiers take to empty their queue.
# The server runs on its own pinned cores with SQLite in a scratch folder; wrk on others.
# Usage: bench/server-load.sh [SECONDS per phase, default 5]   (SERVER_CPUS=0-3 LOAD_CPUS=4-7
#        CONNECTIONS=64 THREADS=4 REPLAY=file of a replay to submit, default a three-minute
#        autopilot run recorded by the headless game)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
server_cpus=${SERVER_CPUS:-0-3}
load_cpus=${LOAD_CPUS:-4-7}
connections=${CONNECTIONS:-64}
threads=${THREADS:-4}
command -v wrk >/dev/null || { echo "server-load: wrk is missing (scripts/setup test installs it)" >&2; exit 1; }
[ "$seconds" -ge 1 ] && [ "$seconds" -le 60 ] || { echo "server-load: 1 to 60 seconds a phase" >&2; exit 2; }

cmake --preset release >/dev/null
cmake --build --preset release --target rollway-server rollway -j "${JOBS:-4}" >/dev/null
scratch=$(mktemp -d /tmp/rollway-server-load-XXXXXX)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT
[ -n "${KEEP:-}" ] && trap "kill \$server_pid; wait \$server_pid" EXIT

(umask 077 && od -An -N32 -tx1 /dev/urandom | tr -d ' \n' > "$scratch/key")
ncpu=$(taskset -c "$server_cpus" nproc)
taskset -c "$server_cpus" build/release/server/rollway-server --data "$scratch/data" --port 0 --log error \
  --set "server.ticketKeyFile=$scratch/key" --set "server.threads=$ncpu" --set "server.verifierThreads=$ncpu" \
  --set server.rate.address.perSecond=0 --set server.rate.account.perSecond=0 > "$scratch/out" &
server_pid=$!
for _ in $(seq 100); do grep -q listening "$scratch/out" 2>/dev/null && break; sleep 0.05; done
port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$scratch/out")
[ -n "$port" ] || { echo "server-load: the server did not start" >&2; exit 1; }
url="http://127.0.0.1:$port"
echo "server-load: rollway-server on cores $server_cpus ($ncpu), wrk on $load_cpus, $connections connections, ${seconds}s a phase"

load() {  # SCRIPT MODE
  WRK_MODE=$2 WRK_OUT="$scratch/sessions" WRK_REPLAY="${REPLAY_B64:-}" WRK_THREADS=$threads \
    taskset -c "$load_cpus" wrk -t"$threads" -c"$connections" -d"${seconds}s" --latency -s "${SCRIPT_DIR:-bench/server}/$1" "$url" \
    | grep -E "^(signin|top100|around|submit|[0-9]{3} )"
}

load signin.lua new
load signin.lua existing
if [ -n "${REPLAY:-}" ]; then
  base64 -w0 "$REPLAY" > "$scratch/replay.b64"
else
  # Seed 3: the autopilot lasts the whole three minutes on it.
  build/release/rollway --headless --no-save --autopilot --seed 3 --frames 10800 --record "$scratch/run.rwr" >/dev/null 2>&1
  base64 -w0 "$scratch/run.rwr" > "$scratch/replay.b64"
  echo "server-load: submitting a replay of $(build/release/rollway --headless --verify "$scratch/run.rwr" | sed -n 's/.*"seconds":\([0-9.]*\).*/\1/p') s, $(stat -c %s "$scratch/run.rwr") bytes"
fi
start=$(date +%s.%N)
REPLAY_B64="$scratch/replay.b64" load authed.lua submit
queued=0
# The verifiers get at most 30 s more to catch up; what is left is reported.
for _ in $(seq 300); do
  queued=$(curl -s "$url/v1/health" | sed -n 's/.*"verification_queue":\([0-9]*\).*/\1/p')
  [ "${queued:-0}" = 0 ] && break
  sleep 0.1
done
end=$(date +%s.%N)
runs=$(sqlite3 "$scratch/data/server.sqlite" "SELECT count(*) FROM runs WHERE status = 1" 2>/dev/null || echo "?")
awk -v r="$runs" -v a="$start" -v b="$end" -v q="${queued:-?}" 'BEGIN {
  printf "verified: %s runs in %.1f s from the first submission: %.1f/s (left queued: %s)\n", r, b - a, r / (b - a), q }'
load top.lua top
load authed.lua around
echo "server-load: memory of the server: $(awk '/VmHWM/ {print $2 " kB peak"}' /proc/$server_pid/status)"
