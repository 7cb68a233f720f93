#!/usr/bin/env bash
# How long a node takes to rebuild the boards in an empty Redis from the durable store, and what
# Redis holds for each player after: PLAYERS players (default 1,000,000) made straight into
# SQLite with an all-time entry each and a tenth of them on this week's board, then the server
# started with storage.redis on a scratch redis-server, timed until it reports the view rebuilt.
# Then Redis is emptied under it and the rebuild timed again with the server serving reads.
# Usage: bench/server-redis-rebuild.sh [PLAYERS]   (SERVER_CPUS, REDIS_CPUS: the pinned cores)
set -euo pipefail
cd "$(dirname "$0")/.."

players=${1:-1000000}
server_cpus=${SERVER_CPUS:-0-3}
redis_cpus=${REDIS_CPUS:-4}
command -v sqlite3 >/dev/null && command -v redis-cli >/dev/null ||
  { echo "server-redis-rebuild: sqlite3 and redis-server are needed (scripts/setup test)" >&2; exit 1; }

NAME=server-redis-rebuild
server_pid=""
start_server() { :; }
. bench/server/setup.sh
redis_url=""
stop_all() {
  stop
  [ -n "$redis_url" ] && tests/db/redis.sh stop "$scratch/redis" || true
  rm -rf "$scratch"
}
trap stop_all EXIT
trap 'exit 1' INT TERM

redis_url=$(taskset -c "$redis_cpus" tests/db/redis.sh start "$scratch/redis")
redis_port=$(cat "$scratch/redis/redis.port")
rcli() { redis-cli -h 127.0.0.1 -p "$redis_port" "$@"; }

launch() {
  taskset -c "$server_cpus" build/release/server/rollway-server --data "$scratch/data" --port 0 \
    --log info --set "server.ticketKeyFile=$scratch/key" --set "storage.redis=$redis_url" \
    --set server.rate.address.perSecond=0 --set server.rate.account.perSecond=0 \
    > "$scratch/out" 2> "$scratch/err" &
  server_pid=$!
  for _ in $(seq 400); do grep -q listening "$scratch/out" 2>/dev/null && break; sleep 0.05; done
  port=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$scratch/out")
  url="http://127.0.0.1:$port"
}
# Until the all-time and this week's views are marked built again; each rebuild's own line says
# how long it took.
wait_built() {
  for _ in $(seq 6000); do
    [ "$(rcli EXISTS rw:built:rollway_high_score:0 "rw:built:rollway_high_score:$week")" = 2 ] && return 0
    sleep 0.05
  done
  echo "server-redis-rebuild: the views were never rebuilt" >&2
  exit 1
}

# The schema, as the server makes it (with no Redis: nothing to rebuild yet).
taskset -c "$server_cpus" build/release/server/rollway-server --data "$scratch/data" --port 0 \
  --log error --set "server.ticketKeyFile=$scratch/key" > "$scratch/out" &
server_pid=$!
for _ in $(seq 200); do grep -q listening "$scratch/out" 2>/dev/null && break; sleep 0.05; done
stop
week=$(( ( $(date +%s) / 86400 ) - ( ( $(date +%s) / 86400 + 3 ) % 7 ) ))
t=$SECONDS
sqlite3 "$scratch/data/server.sqlite" <<SQL
PRAGMA synchronous=OFF;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $players)
INSERT INTO accounts(id, device_id, secret_hash, name, created_at)
  SELECT i, 'made-' || i, 'none', 'Player ' || i, 0 FROM n;
-- Scores up to 6 minutes of play, so many players share one; run ids as a store of 10 runs a
-- player would have them. (A score from random() would be drawn twice, once for rank_key.)
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $players)
INSERT INTO entries(board, period, account_id, score, coins, run_id, offline, rank_key)
  SELECT 'rollway_high_score', 0, i, (i * 7919) % 36000, i % 200, i * 10, 1, -((i * 7919) % 36000)
  FROM n;
INSERT INTO entries(board, period, account_id, score, coins, run_id, offline, rank_key)
  SELECT board, $week, account_id, score, coins, run_id, offline, rank_key
  FROM entries WHERE period = 0 AND account_id % 10 = 0;
INSERT INTO board_counts SELECT board, period, count(*) FROM entries GROUP BY board, period;
COMMIT;
SQL
echo "server-redis-rebuild: $players players made in $((SECONDS - t)) s"

before=$(rcli INFO memory | sed -n 's/^used_memory:\([0-9]*\).*/\1/p')
launch
wait_built
grep -h "rebuilt" "$scratch/err" | sed 's/^.*redis: /server-redis-rebuild: at start: /'
after=$(rcli INFO memory | sed -n 's/^used_memory:\([0-9]*\).*/\1/p')
weekly=$((players / 10))
echo "server-redis-rebuild: Redis used_memory $((before / 1024)) kB empty, $((after / 1024)) kB with" \
  "$players all-time and $weekly weekly entries and $players names:" \
  "$(( (after - before) / (players + weekly) )) bytes an entry" \
  "($(( (after - before) / players )) bytes a player)"
for key in "rw:board:rollway_high_score:0" "rw:entry:rollway_high_score:0" "rw:names"; do
  echo "server-redis-rebuild: $key $(rcli MEMORY USAGE "$key" SAMPLES 1000) bytes"
done
top=$(curl -s -o /dev/null -w '%{time_total}' "$url/v1/boards/rollway_high_score?limit=100")
echo "server-redis-rebuild: top-100 from Redis ${top}s"

# Emptied under a running node: reads go to the store at once while the node rebuilds.
lines=$(wc -l < "$scratch/err")
rcli FLUSHALL >/dev/null
during=$(curl -s -o /dev/null -w '%{http_code} %{time_total}' "$url/v1/boards/rollway_high_score?limit=100")
echo "server-redis-rebuild: top-100 just after FLUSHALL (from the store): $during s"
wait_built
tail -n +"$((lines + 1))" "$scratch/err" | grep -h "rebuilt" | sed 's/^.*redis: /server-redis-rebuild: after FLUSHALL: /'
