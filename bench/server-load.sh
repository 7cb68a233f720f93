#!/usr/bin/env bash
# Load on one rollway-server over loopback, bounded in time, on its own pinned cores with SQLite in
# a scratch folder, wrk on other cores. Two servers, one after the other:
#   1. registrations, logins, run submissions (a three-minute run recorded by the headless game),
#      then the verifiers' rate over a window while their queue is full;
#   2. a fresh one whose players each send a short run, all verified before top-100 and around-me
#      reads, so the reads have the cores to themselves.
# Usage: bench/server-load.sh [SECONDS per phase, default 5]   (SERVER_CPUS=0-3 LOAD_CPUS=4-7
#        CONNECTIONS=64 THREADS=4 REPLAY=file of a replay to submit instead)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
server_cpus=${SERVER_CPUS:-0-3}
load_cpus=${LOAD_CPUS:-4-7}
connections=${CONNECTIONS:-64}
threads=${THREADS:-4}
command -v wrk >/dev/null && command -v sqlite3 >/dev/null ||
  { echo "server-load: wrk and sqlite3 are needed (scripts/setup test installs them)" >&2; exit 1; }
[ "$seconds" -ge 1 ] && [ "$seconds" -le 60 ] || { echo "server-load: 1 to 60 seconds a phase" >&2; exit 2; }

NAME=server-load
. bench/server/setup.sh
ncpu=$(taskset -c "$server_cpus" nproc)

start_server() {  # DATA
  rm -f "$scratch"/sessions.*
  taskset -c "$server_cpus" build/release/server/rollway-server --data "$1" --port 0 --log error \
    --set "server.ticketKeyFile=$scratch/key" --set "server.threads=$ncpu" --set "server.verifierThreads=$ncpu" \
    --set server.rate.address.perSecond=0 --set server.rate.account.perSecond=0 > "$scratch/out" &
  server_pid=$!
  for _ in $(seq 100); do grep -q listening "$scratch/out" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$scratch/out")
  [ -n "$port" ] || { echo "server-load: the server did not start" >&2; exit 1; }
  url="http://127.0.0.1:$port"
}
load() {  # SCRIPT MODE [SECONDS]
  WRK_MODE=$2 WRK_OUT="$scratch/sessions" WRK_REPLAY="${replay_b64:-}" WRK_THREADS=$threads \
    taskset -c "$load_cpus" wrk -t"$threads" -c"$connections" -d"${3:-$seconds}s" --latency -s "bench/server/$1" "$url" \
    | grep -E "^(signin|top100|around|submit)"
}
verified() { sqlite3 "$1/server.sqlite" "SELECT count(*) FROM runs WHERE status = 1"; }
queued() { curl -s "$url/v1/health" | sed -n 's/.*"verification_queue":\([0-9]*\).*/\1/p'; }

if [ -n "${REPLAY:-}" ]; then
  cp "$REPLAY" "$scratch/run.rwr"
else
  # Seed 3: the autopilot lasts the whole three minutes on it.
  build/release/rollway --headless --no-save --autopilot --seed 3 --frames 10800 --record "$scratch/run.rwr" >/dev/null 2>&1
fi
base64 -w0 "$scratch/run.rwr" > "$scratch/long.b64"
build/release/rollway --headless --no-save --autopilot --seed 5 --frames 600 --record "$scratch/short.rwr" >/dev/null 2>&1
base64 -w0 "$scratch/short.rwr" > "$scratch/short.b64"
echo "server-load: rollway-server on cores $server_cpus ($ncpu threads, $ncpu verifiers), wrk on $load_cpus, $connections connections, ${seconds}s a phase"
echo "server-load: the submitted run lasts $(build/release/rollway --headless --verify "$scratch/run.rwr" | sed -n 's/.*"seconds":\([0-9.]*\).*/\1/p') s, $(stat -c %s "$scratch/run.rwr") bytes"

start_server "$scratch/one"
load signin.lua new
load signin.lua existing
replay_b64="$scratch/long.b64" load authed.lua submit
window=$((seconds * 2))
a=$(verified "$scratch/one"); sleep "$window"; b=$(verified "$scratch/one")
echo "verify: $((b - a)) runs in ${window}s with the queue full: $(awk -v n=$((b - a)) -v w="$window" -v c="$ncpu" 'BEGIN { printf "%.1f/s, %.1f/s a core", n / w, n / w / c }') (still queued: $(queued))"
stop

start_server "$scratch/two"
# Fewer players than submissions, so every one of them is on the board.
load signin.lua new 1 >/dev/null
replay_b64="$scratch/short.b64" load authed.lua submit >/dev/null
# The verifiers share the server's cores: reads measured while they still work would count them.
for _ in $(seq 3000); do [ "$(queued)" = 0 ] && break; sleep 0.1; done
echo "server-load: $(verified "$scratch/two") players on the board for the reads (runs still to verify: $(queued))"
load top.lua top
load authed.lua around
echo "server-load: memory of the server: $(awk '/VmHWM/ {print $2 " kB peak"}' /proc/$server_pid/status)"
