#!/usr/bin/env bash
# The cluster at size: PLAYERS players (default 10,000,000) and RUNS runs (default 100,000,000)
# made straight into a scratch PostgreSQL (generate_series in parallel sessions, indexes dropped
# while loading and built again after), the boards put into Redis by a node's own rebuild, then
# one node's reads and submissions under wrk on loopback. Prints progress as it goes and, at the
# end, the sizes: PostgreSQL bytes a run and a replay, Redis bytes a player, the rebuild's time.
#
# Replays for every run would not fit a disk (a three-minute one is about 2.3 KB: 100 M of them are
# a quarter of a terabyte), so only a sample of runs (REPLAY_SAMPLE, default 100,000) gets real
# replay bytes, recorded by the headless game; the bytes a replay takes are measured on the sample.
#
# Usage: bench/cluster/big.sh [--players N] [--runs N] [--keep] [--seconds S]
#   --keep leaves the scratch folder (its path is printed); the default removes it.
#   The whole script stops after LIMIT seconds (default 3000). PG_CPUS=6-9 REDIS_CPUS=10
#   NODE_CPUS=0-3 LOAD_CPUS=11-14 JOBS_SQL=4 (parallel loading sessions) SCRATCH_PARENT=/tmp
#   VERIFIERS=2 (the node's verifier threads)
#   PEER_SERVER=path/to/rollway-server: the reads are measured on that build too, on the same data
#   and cores, each repetition on this build then on the peer's (one node at a time).
set -euo pipefail
cd "$(dirname "$0")/../.."

players=10000000
runs=100000000
seconds=5
while [ $# -gt 0 ]; do
  case "$1" in
    --players) players=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --keep) KEEP=1; shift ;;
    -h|--help) sed -n '2,16p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "big: unknown option $1 (try --help)" >&2; exit 2 ;;
  esac
done
[[ "$players" =~ ^[0-9]+$ && "$runs" =~ ^[0-9]+$ && "$players" -ge 100 && "$runs" -ge "$players" ]] ||
  { echo "big: --players 100 or more, --runs at least as many" >&2; exit 2; }
[ $((runs % players)) = 0 ] || { echo "big: --runs must be a multiple of --players" >&2; exit 2; }
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -ge 1 && "$seconds" -le 60 ]] || { echo "big: 1 to 60 seconds a phase" >&2; exit 2; }
pg_cpus=${PG_CPUS:-6-9}
redis_cpus=${REDIS_CPUS:-10}
node_cpus=${NODE_CPUS:-0-3}
load_cpus=${LOAD_CPUS:-11-14}
jobs=${JOBS_SQL:-4}
sample=${REPLAY_SAMPLE:-100000}
[ "$sample" -le "$runs" ] || sample=$runs
limit=${LIMIT:-3000}
# Bound the whole run: past LIMIT seconds, timeout ends the script, and its trap all it started.
if [ -z "${BIG_BOUNDED:-}" ]; then
  BIG_BOUNDED=1 exec timeout --signal=TERM "$limit" "$0" --players "$players" --runs "$runs" --seconds "$seconds" ${KEEP:+--keep}
fi

NAME=cluster-big
PG_SHARED_BUFFERS=${PG_SHARED_BUFFERS:-2GB}
. bench/cluster/lib.sh
trap 'stop_all; [ -n "${KEEP:-}" ] && echo "big: kept $scratch" || rm -rf "$scratch"' EXIT

started=$SECONDS
say() { echo "big: [$((SECONDS - started))s] $*"; }
per_player=$((runs / players))
week=$(( ( $(date +%s) / 86400 ) - ( ( $(date +%s) / 86400 + 3 ) % 7 ) ))

# Loading runs without the durability the server has when it serves: nothing here is worth a
# crash-safe write, and every index is built once at the end. Served later with the defaults.
pg_start "$pg_cpus" -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c wal_level=minimal \
  -c max_wal_senders=0 -c autovacuum=off -c maintenance_work_mem=1GB -c max_parallel_maintenance_workers=2
if server_has_redis; then redis_start "$redis_cpus"; else echo "big: this server keeps no ranks in Redis: boards from PostgreSQL alone" >&2; fi
say "PostgreSQL on cores $pg_cpus, Redis on $([ -n "$redis_url" ] && echo "$redis_cpus" || echo none); $players players, $runs runs ($per_player each), $sample replays"

# The schema, as a node makes it on an empty database.
node_start 1 "$node_cpus" --set server.verifierThreads=1
node_stop 1
say "schema made by the server: $(psql_q "SELECT string_agg(tablename, ' ' ORDER BY tablename) FROM pg_tables WHERE schemaname = 'public'")"

# Runs: player a's j-th run is run j * PLAYERS + a. Its score is a fixed hash of the run, so each
# player's best can be computed without reading the runs back. Its week: one of the last 40,
# different for each of a player's runs, so this week's board holds about a quarter of them.
score_of='(((%s) * 2654435761) %% 4294967296) %% 36000'
week_of='(7 * (%s) + 3 * (%s)) %% 40'

# Constraints and indexes go while loading and come back after (their definitions are read from
# the database, so this follows the schema as it is).
tables="accounts runs replays entries board_counts rank_buckets"
psql_q "SELECT 'ALTER TABLE ' || conrelid::regclass || ' ADD CONSTRAINT ' || quote_ident(conname) || ' ' ||
               pg_get_constraintdef(oid) || ';'
        FROM pg_constraint WHERE conrelid::regclass::text IN ('$(echo $tables | sed "s/ /','/g")')
          AND contype IN ('p', 'u', 'f') ORDER BY contype = 'f', conname" >"$scratch/constraints.sql"
psql_q "SELECT indexdef || ';' FROM pg_indexes i WHERE schemaname = 'public'
          AND tablename IN ('$(echo $tables | sed "s/ /','/g")')
          AND NOT EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conname = i.indexname)" >"$scratch/indexes.sql"
psql_q "SELECT 'ALTER TABLE ' || conrelid::regclass || ' DROP CONSTRAINT ' || quote_ident(conname) || ' CASCADE;'
        FROM pg_constraint WHERE conrelid::regclass::text IN ('$(echo $tables | sed "s/ /','/g")')
          AND contype IN ('f', 'u', 'p') ORDER BY contype <> 'f'" | psql "$pg_url" -X -q -v ON_ERROR_STOP=1 >/dev/null
sed 's/^CREATE \(UNIQUE \)\{0,1\}INDEX \([^ ]*\) .*/DROP INDEX \2;/' "$scratch/indexes.sql" | psql "$pg_url" -X -q -v ON_ERROR_STOP=1 >/dev/null

# JOBS parallel sessions, each a slice of FROM..TO, all waited for.
parallel_sql() {  # FROM TO SQL-with-%1-%2 (slice bounds)
  local from=$1 to=$2 sql=$3 step pids=() j lo hi
  step=$(( (to - from + jobs) / jobs ))
  for j in $(seq 0 $((jobs - 1))); do
    lo=$((from + j * step)); hi=$((lo + step - 1)); [ "$hi" -gt "$to" ] && hi=$to
    [ "$lo" -gt "$to" ] && continue
    psql "$pg_url" -X -q -v ON_ERROR_STOP=1 -c "$(echo "$sql" | sed "s/%1/$lo/g; s/%2/$hi/g")" >/dev/null &
    pids+=($!)
  done
  for j in "${pids[@]}"; do wait "$j"; done
}

t=$SECONDS
parallel_sql 1 "$players" "INSERT INTO accounts(id, device_id, secret_hash, name, created_at)
  SELECT a, 'made-' || a, 'none', 'Player ' || a, 0 FROM generate_series(%1, %2) a"
say "$players accounts in $((SECONDS - t)) s"

t=$SECONDS
# shellcheck disable=SC2059
parallel_sql 1 "$players" "INSERT INTO runs(id, account_id, board, seed, offline, replay_hash, status, score, coins,
                  run_seconds, received_at, week)
  SELECT j * $players + a, a, 'rollway_high_score', j * $players + a, true,
         decode(lpad(to_hex(j * $players + a), 16, '0'), 'hex'), 1, $(printf "$score_of" "j * $players + a"),
         (j * $players + a) % 200, 180, 0, $week - 7 * ($(printf "$week_of" a j))
  FROM generate_series(0, $((per_player - 1))) j, generate_series(%1, %2) a"
say "$runs runs in $((SECONDS - t)) s"

# The sample's replays: real ones, recorded by the game, a few of them over and over.
t=$SECONDS
for seed in 3 5 7 11; do
  build/release/rollway --headless --no-save --autopilot --seed "$seed" --frames 10800 --record "$scratch/r$seed.rwr" >/dev/null 2>&1
done
raw=$(cat "$scratch"/r*.rwr | wc -c)
{
  echo "CREATE TEMP TABLE sample(i int, bytes bytea);"
  i=0
  for f in "$scratch"/r*.rwr; do echo "INSERT INTO sample VALUES ($i, decode('$(base64 -w0 "$f")', 'base64'));"; i=$((i + 1)); done
  echo "INSERT INTO replays(run_id, bytes) SELECT r, s.bytes FROM generate_series(1, $sample) r JOIN sample s ON s.i = r % $i;"
} | psql "$pg_url" -X -q -v ON_ERROR_STOP=1 >/dev/null
say "$sample replays (real, $((raw / 4)) bytes each on average, from 4 recorded runs) in $((SECONDS - t)) s"

# The best entries: all-time, and this week's (a player's runs are each in a different week).
t=$SECONDS
# shellcheck disable=SC2059
parallel_sql 1 "$players" "INSERT INTO entries(board, period, account_id, score, coins, run_id, offline)
  SELECT 'rollway_high_score', 0, a, b.score, b.run % 200, b.run, true
  FROM generate_series(%1, %2) a, LATERAL (
    SELECT j * $players + a AS run, $(printf "$score_of" "j * $players + a") AS score
    FROM generate_series(0, $((per_player - 1))) j ORDER BY 2 DESC, 1 LIMIT 1) b"
# shellcheck disable=SC2059
parallel_sql 1 "$players" "INSERT INTO entries(board, period, account_id, score, coins, run_id, offline)
  SELECT 'rollway_high_score', $week, a, $(printf "$score_of" "j * $players + a"), (j * $players + a) % 200,
         j * $players + a, true
  FROM generate_series(%1, %2) a, generate_series(0, $((per_player - 1))) j
  WHERE $(printf "$week_of" a j) = 0"
psql_q "INSERT INTO board_counts(board, period, players) SELECT board, period, count(*) FROM entries GROUP BY 1, 2" >/dev/null
# The players of each view by score bucket, where the schema counts ranks that way (as its
# migration fills it from the entries).
if [ "$(psql_q "SELECT to_regclass('rank_buckets') IS NOT NULL")" = t ]; then
  psql_q "INSERT INTO rank_buckets(board, period, bucket, players)
          SELECT board, period, score >> 5, count(*) FROM entries GROUP BY 1, 2, 3" >/dev/null
fi
say "best entries ($(psql_q "SELECT count(*) FROM entries")) in $((SECONDS - t)) s"

t=$SECONDS
# Primary keys and unique constraints first, each index in its own session, then the rest.
grep -v 'FOREIGN KEY' "$scratch/constraints.sql" | cat - "$scratch/indexes.sql" >"$scratch/build.sql"
pids=()
while read -r stmt; do
  psql "$pg_url" -X -q -v ON_ERROR_STOP=1 -c "$stmt" >/dev/null &
  pids+=($!)
  [ ${#pids[@]} -ge "$jobs" ] && { wait "${pids[0]}"; pids=("${pids[@]:1}"); }
done <"$scratch/build.sql"
for p in "${pids[@]}"; do wait "$p"; done
grep 'FOREIGN KEY' "$scratch/constraints.sql" | psql "$pg_url" -X -q -v ON_ERROR_STOP=1 >/dev/null || true
psql_q "SELECT setval(pg_get_serial_sequence(t, 'id'), (SELECT max(id) FROM runs)) FROM (VALUES ('runs')) v(t)
        WHERE pg_get_serial_sequence(t, 'id') IS NOT NULL" >/dev/null
psql_q "SELECT setval(pg_get_serial_sequence(t, 'id'), (SELECT max(id) FROM accounts)) FROM (VALUES ('accounts')) v(t)
        WHERE pg_get_serial_sequence(t, 'id') IS NOT NULL" >/dev/null
# Vacuumed as a database that has served a while would be: left to autovacuum, the first pass
# over 100 M new rows would fall in the middle of the measurements.
psql "$pg_url" -X -q -c "VACUUM (ANALYZE)" >/dev/null
say "indexes and constraints built, tables vacuumed and analysed in $((SECONDS - t)) s"
psql_q "CHECKPOINT"

sizes=$(psql_q "SELECT pg_total_relation_size('runs'), pg_relation_size('runs'), pg_total_relation_size('replays'),
                       (SELECT count(*) FROM replays), pg_total_relation_size('accounts'), pg_total_relation_size('entries'),
                       pg_database_size(current_database())")
IFS='|' read -r runs_total runs_heap replays_total replays_n accounts_total entries_total db_total <<<"$sizes"
say "PostgreSQL: database $((db_total / 1048576)) MiB; runs $((runs_total / 1048576)) MiB with indexes" \
  "($((runs_total / runs)) bytes a run, $((runs_heap / runs)) without); replays $((replays_total / replays_n)) bytes" \
  "a replay stored ($((raw / 4)) raw): $runs replays would take $(awk -v b=$((replays_total / replays_n)) -v n="$runs" 'BEGIN { printf "%.0f", b * n / 2^30 }') GiB;" \
  "accounts $((accounts_total / players)) bytes a player, entries $((entries_total / 1048576)) MiB"

# Served as it would be: durable commits.
pg_restart -c synchronous_commit=on -c fsync=on -c full_page_writes=on -c wal_level=minimal -c max_wal_senders=0
say "PostgreSQL restarted with durable commits; load: $(uptime | sed 's/.*average: //')"

# The boards into an empty Redis: the node finds them missing and rebuilds them from PostgreSQL.
t0=$(date +%s.%N)
node_start 1 "$node_cpus" --set server.verifierThreads="${VERIFIERS:-2}" --set server.node=big1
url="http://127.0.0.1:${node_port[1]}"
say "node started in $(echo "$(date +%s.%N) - $t0" | bc) s"
rebuilt=""
if [ -n "$redis_url" ]; then
for _ in $(seq 12000); do
  # Built when the all-time view and this week's and last week's are marked so.
  if [ "$(redis-cli -p "$redis_port" exists "rw:built:rollway_high_score:0" "rw:built:rollway_high_score:$week" \
           "rw:built:rollway_high_score:$((week - 7))")" = 3 ]; then rebuilt=$(echo "$(date +%s.%N) - $t0" | bc); break; fi
  sleep 0.1
done
members=$(redis-cli -p "$redis_port" --scan --pattern 'rw:board:*' | while read -r key; do
  [ "$(redis-cli -p "$redis_port" type "$key")" = zset ] && redis-cli -p "$redis_port" zcard "$key"; done | paste -sd+ | bc)
used=$(redis-cli -p "$redis_port" info memory | sed -n 's/^used_memory:\([0-9]*\).*/\1/p')
say "Redis: boards rebuilt from PostgreSQL in ${rebuilt:-more than 1200}s; ${members:-0} board members," \
  "used_memory $((used / 1048576)) MiB: $(( used / (members > 0 ? members : 1) )) bytes a member," \
  "$((used / players)) bytes a player (names, entries and this week's board with it)"
fi

wrk_phase() {  # LABEL SCRIPT MODE CONNECTIONS SECONDS
  WRK_NODES="127.0.0.1:${read_port:-${node_port[1]}}" WRK_SCRIPT="bench/server/$2" WRK_LABEL=$1 WRK_MODE=$3 WRK_OUT="$scratch/sessions" \
    WRK_REPLAY="$scratch/short.b64" WRK_THREADS=4 taskset -c "$load_cpus" \
    wrk -t4 -c"$4" -d"$5s" --latency -s bench/cluster/spread.lua "$url" | grep '^RESULT' | sed 's/^RESULT /big: /'
}
build/release/rollway --headless --no-save --autopilot --seed 5 --frames 600 --record "$scratch/short.rwr" >/dev/null 2>&1
base64 -w0 "$scratch/short.rwr" >"$scratch/short.b64"
# Players of our own, with sessions, ranked among the made ones once their runs are verified.
wrk_phase signin signin.lua new 64 $((seconds * 2))
wrk_phase submit authed.lua submit 64 "$seconds"
# The reads start once every run sent is verified: a verdict still to come changes the boards
# under the reads (each one a new version of the top page) and leaves around-me a 404.
t=$SECONDS
while :; do
  pending=$(psql_q "SELECT count(*) FROM runs WHERE status = 0")
  [ "$pending" = 0 ] && break
  [ $((SECONDS - t)) -ge 900 ] && { say "still $pending runs to verify after 900 s: reading anyway"; break; }
  [ $(((SECONDS - t) % 30)) = 0 ] && say "$pending runs still to verify"
  sleep 1
done
say "runs verified in $((SECONDS - t)) s; load before the reads: $(uptime | sed 's/.*average: //')"
[ -n "$redis_url" ] && redis-cli -p "$redis_port" config resetstat >/dev/null
peer=${PEER_SERVER:-}
[ -z "$peer" ] || [ -x "$peer" ] || { echo "big: PEER_SERVER $peer is not a program" >&2; peer=""; }
for rep in 1 2 3; do
  wrk_phase "top100-$rep" top.lua top 64 "$seconds"
  wrk_phase "around-$rep" authed.lua around 64 "$seconds"
  if [ -n "$peer" ]; then
    # The same reads on the peer's build: this build's node steps aside meanwhile.
    node_stop 1
    SERVER_BIN=$peer node_start 2 "$node_cpus" --set server.verifierThreads=1 --set server.node=peer
    read_port=${node_port[2]}; url="http://127.0.0.1:$read_port"
    wrk_phase "peer-top100-$rep" top.lua top 64 "$seconds"
    wrk_phase "peer-around-$rep" authed.lua around 64 "$seconds"
    read_port=""
    node_stop 2
    node_start 1 "$node_cpus" --set server.verifierThreads="${VERIFIERS:-2}" --set server.node=big1
    url="http://127.0.0.1:${node_port[1]}"
  fi
done
# What the reads cost Redis, command by command (its own count, from its own clock).
[ -n "$redis_url" ] && redis-cli -p "$redis_port" info commandstats |
  sed -n 's/^cmdstat_\([a-z]*\):calls=\([0-9]*\),usec=\([0-9]*\),usec_per_call=\([0-9.]*\).*/\1 \2 \4/p' |
  while read -r cmd calls per; do say "Redis during the reads: $cmd, $calls calls, $per µs each"; done
say "node memory after the reads: $(awk '/VmRSS/ { print $2 " kB" }' "/proc/${node_pid[1]}/status"); load: $(uptime | sed 's/.*average: //')"
