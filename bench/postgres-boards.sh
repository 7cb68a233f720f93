#!/usr/bin/env bash
# Board reads answered by PostgreSQL alone (the store's own SQL, copied here, as used while the ranks cache is
# rebuilt) on a board of PLAYERS players, on pinned cores: top-100, a player's rank, and the
# ranks around a player, each by pgbench for a few seconds with CLIENTS connections.
# Usage: bench/postgres-boards.sh [SECONDS per read, default 5]   (PLAYERS=1000000 CLIENTS=4
#        DB_CPUS=0-3 LOAD_CPUS=4-7)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-5}
players=${PLAYERS:-1000000}
clients=${CLIENTS:-4}
db_cpus=${DB_CPUS:-0-3}
load_cpus=${LOAD_CPUS:-4-7}
[ "$seconds" -ge 1 ] && [ "$seconds" -le 60 ] || { echo "postgres-boards: 1 to 60 seconds a read" >&2; exit 2; }

NAME=postgres-boards
. bench/server/setup.sh
pgbin=$(dirname "$(ls /usr/lib/postgresql/*/bin/pgbench | tail -n 1)")
trap 'stop; tests/db/postgres.sh stop "$scratch/pg" >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
conn=$(taskset -c "$db_cpus" tests/db/postgres.sh start "$scratch/pg")
psql=("$pgbin/psql" -X -q -v ON_ERROR_STOP=1 "$conn")

# The server makes the schema, as it does on a fresh database.
build/release/server/rollway-server --port 0 --data "$scratch/data" --set "server.ticketKeyFile=$scratch/key" \
  --set storage.kind=postgres --set "storage.postgres=$conn" > "$scratch/out" &
server_pid=$!
for _ in $(seq 100); do grep -q listening "$scratch/out" 2>/dev/null && break; sleep 0.05; done
stop

started=$(date +%s.%N)
"${psql[@]}" <<SQL
INSERT INTO accounts(id, device_id, secret_hash, name, created_at)
  SELECT g, 'device-' || g, 'h', 'Player ' || g, 0 FROM generate_series(1, $players) g;
INSERT INTO entries(board, period, account_id, score, coins, run_id, offline)
  SELECT 'rollway_high_score', 0, g, (random() * 200000)::bigint, 0, g, false
  FROM generate_series(1, $players) g;
INSERT INTO board_counts VALUES('rollway_high_score', 0, $players);
INSERT INTO rank_buckets SELECT board, period, score >> 5, count(*) FROM entries GROUP BY 1, 2, 3;
VACUUM ANALYZE accounts;
VACUUM ANALYZE entries;
SQL
echo "postgres-boards: $players players made in $(echo "$(date +%s.%N) - $started" | bc) s;" \
  "entries $("${psql[@]}" -tAc "SELECT pg_size_pretty(pg_total_relation_size('entries'))")"

cat > "$scratch/top100.sql" <<'SQL'
SELECT e.account_id, coalesce(a.name, ''), e.score, e.coins, e.run_id, e.offline FROM entries e LEFT JOIN accounts a ON a.id = e.account_id WHERE e.board = 'rollway_high_score' AND e.period = 0 ORDER BY e.score DESC, e.run_id LIMIT 100;
SQL
cat > "$scratch/rank.sql" <<SQL
\set who random(1, $players)
SELECT e.account_id, coalesce(a.name, ''), e.score, e.coins, e.run_id, e.offline, (SELECT coalesce(sum(r.players), 0) FROM rank_buckets r WHERE r.board = e.board AND r.period = e.period AND r.bucket > (e.score >> 5))::bigint + (SELECT count(*) FROM entries x WHERE x.board = e.board AND x.period = e.period AND x.score > e.score AND x.score < (((e.score >> 5) + 1) << 5)) + (SELECT count(*) FROM entries x WHERE x.board = e.board AND x.period = e.period AND x.score = e.score AND x.run_id < e.run_id) FROM entries e LEFT JOIN accounts a ON a.id = e.account_id WHERE e.board = 'rollway_high_score' AND e.period = 0 AND e.account_id = :who;
SQL
{ cat "$scratch/rank.sql"; cat <<'SQL'
SELECT score AS s, run_id AS r FROM entries WHERE board = 'rollway_high_score' AND period = 0 AND account_id = :who \gset
(SELECT 0, e.account_id, coalesce(a.name, ''), e.score, e.coins, e.run_id, e.offline FROM entries e LEFT JOIN accounts a ON a.id = e.account_id WHERE e.board = 'rollway_high_score' AND e.period = 0 AND e.score >= :s AND (e.score > :s OR e.run_id < :r) ORDER BY e.score, e.run_id DESC LIMIT 5) UNION ALL (SELECT 1, e.account_id, coalesce(a.name, ''), e.score, e.coins, e.run_id, e.offline FROM entries e LEFT JOIN accounts a ON a.id = e.account_id WHERE e.board = 'rollway_high_score' AND e.period = 0 AND e.score <= :s AND (e.score < :s OR e.run_id >= :r) ORDER BY e.score DESC, e.run_id LIMIT 6);
SQL
} > "$scratch/around.sql"

for read in top100 rank around; do
  out=$(taskset -c "$load_cpus" "$pgbin/pgbench" -n -M prepared -c "$clients" -j "$clients" -T "$seconds" \
        -f "$scratch/$read.sql" --log --log-prefix="$scratch/$read" "$conn" 2>&1) || { echo "$out" >&2; exit 1; }
  tps=$(echo "$out" | sed -n 's/^tps = \([0-9.]*\).*/\1/p')
  # Each transaction's latency in microseconds, third column of pgbench's log.
  stats=$(cat "$scratch/$read".* | awk '{print $3}' | sort -n | awk '{a[NR]=$1} END {
    printf "p50 %.2f ms, p99 %.2f ms, max %.2f ms", a[int(NR*0.5)]/1000, a[int(NR*0.99)]/1000, a[NR]/1000}')
  echo "postgres-boards: $read $tps/s, $stats ($clients clients, $players players)"
done
