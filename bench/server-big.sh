#!/usr/bin/env bash
# The server at size: a database of PLAYERS players and RUNS runs (default 1,000,000 and
# 10,000,000, made straight into SQLite), then the server's memory and its top-100 and around-me
# reads under wrk on loopback, bounded in time. Needs a few GB of scratch space in /tmp.
# Usage: bench/server-big.sh [PLAYERS [RUNS]]   (SECONDS=5 a read phase; SERVER_CPUS, LOAD_CPUS)
set -euo pipefail
cd "$(dirname "$0")/.."

players=${1:-1000000}
runs=${2:-10000000}
seconds=${SECONDS_A_PHASE:-5}
server_cpus=${SERVER_CPUS:-0-3}
load_cpus=${LOAD_CPUS:-4-7}
command -v wrk >/dev/null && command -v sqlite3 >/dev/null ||
  { echo "server-big: wrk and sqlite3 are needed (scripts/setup test installs them)" >&2; exit 1; }

NAME=server-big
. bench/server/setup.sh

start_server() {
  ncpu=$(taskset -c "$server_cpus" nproc)
  taskset -c "$server_cpus" build/release/server/rollway-server --data "$scratch/data" --port 0 --log error \
    --set "server.ticketKeyFile=$scratch/key" --set "server.threads=$ncpu" \
    --set server.rate.address.perSecond=0 --set server.rate.account.perSecond=0 > "$scratch/out" &
  server_pid=$!
  for _ in $(seq 200); do grep -q listening "$scratch/out" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$scratch/out")
  url="http://127.0.0.1:$port"
}

# The schema, as the server makes it.
start_server
stop
week=$(( ( $(date +%s) / 86400 ) - ( ( $(date +%s) / 86400 + 3 ) % 7 ) ))
t=$SECONDS
sqlite3 "$scratch/data/server.sqlite" <<SQL
PRAGMA synchronous=OFF;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $players)
INSERT INTO accounts(id, device_id, secret_hash, name, created_at)
  SELECT i, 'made-' || i, 'none', 'Player ' || i, 0 FROM n;
-- A run's score: up to 6 minutes of play; a tenth of the runs this week.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $runs)
INSERT INTO runs(id, account_id, board, seed, offline, replay_hash, status, score, coins, run_seconds,
                 received_at, week)
  SELECT i, (i % $players) + 1, 'rollway_high_score', i, 1, CAST(i AS BLOB), 1,
         abs(random()) % 36000, abs(random()) % 200, 0, 0,
         CASE WHEN i % 10 = 0 THEN $week ELSE $week - 7 * (1 + i % 20) END FROM n;
INSERT INTO entries(board, period, account_id, score, coins, run_id, offline, rank_key)
  SELECT 'rollway_high_score', 0, account_id, max(score), coins, id, 1, -max(score)
  FROM runs GROUP BY account_id;
INSERT INTO entries(board, period, account_id, score, coins, run_id, offline, rank_key)
  SELECT 'rollway_high_score', week, account_id, max(score), coins, id, 1, -max(score)
  FROM runs WHERE week = $week GROUP BY account_id;
INSERT INTO board_counts SELECT board, period, count(*) FROM entries GROUP BY board, period;
COMMIT;
SQL
echo "server-big: $players players, $runs runs made in $((SECONDS - t)) s; file $(du -h "$scratch/data/server.sqlite" | cut -f1)"

start_server
echo "server-big: memory after start: $(awk '/VmRSS/ {print $2 " kB"}' /proc/$server_pid/status)"
# Players of our own, with sessions and a run each, ranked among the made ones.
WRK_MODE=new WRK_OUT="$scratch/sessions" taskset -c "$load_cpus" wrk -t4 -c16 -d1s -s bench/server/signin.lua "$url" | grep '^signin' 
build/release/rollway --headless --no-save --autopilot --seed 5 --frames 600 --record "$scratch/run.rwr" >/dev/null 2>&1
base64 -w0 "$scratch/run.rwr" > "$scratch/replay.b64"
WRK_MODE=submit WRK_OUT="$scratch/sessions" WRK_REPLAY="$scratch/replay.b64" WRK_THREADS=4 \
  taskset -c "$load_cpus" wrk -t4 -c16 -d2s -s bench/server/authed.lua "$url" | grep '^submit' 
for _ in $(seq 300); do
  [ "$(curl -s "$url/v1/health" | sed -n 's/.*"verification_queue":\([0-9]*\).*/\1/p')" = 0 ] && break; sleep 0.1
done
first=$(curl -s -o /dev/null -w '%{time_total}' "$url/v1/boards/rollway_high_score?limit=100")
# The first around-me that finds its player loads the view's ranks.
firstme=none
while read -r _ tok; do
  out=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' -H "Authorization: Bearer $tok" "$url/v1/boards/rollway_high_score/me")
  if [ "${out%% *}" = 200 ]; then firstme=${out#* }; break; fi
done < <(cat "$scratch"/sessions.*)
echo "server-big: first top-100 ${first}s, first around-me ${firstme}s (loads the view's ranks)"
for mode in top around; do
  script=top.lua; [ $mode = around ] && script=authed.lua
  WRK_MODE=$mode WRK_OUT="$scratch/sessions" taskset -c "$load_cpus" \
    wrk -t4 -c64 -d"${seconds}s" --latency -s "bench/server/$script" "$url" | grep -E '^(top100|around)'
done
echo "server-big: memory after the reads: $(awk '/VmRSS/ {print $2 " kB"}' /proc/$server_pid/status)"
