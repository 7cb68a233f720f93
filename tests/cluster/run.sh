#!/usr/bin/env bash
# The cluster (scripts/cluster: PostgreSQL, Redis, three nodes, nginx) under a steady load of
# real replays and a fault at a time, everything on loopback in a scratch folder and stopped at
# the end. Every submission acknowledged is written down; after each fault and at the end the
# driver checks that none is lost or counted twice, that each verified with its replay's score,
# and that both boards are exactly each player's best; at the end the board is also recomputed
# from PostgreSQL with psql.
# Usage: tests/cluster/run.sh [--long]   (the long form: five times the load in each phase)
#        BUILD=build/release (the game, server and driver built there); KEEP=1 keeps the folder.
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${BUILD:-build/release}
game=$build/rollway
server=$build/server/rollway-server
driver=$build/tests/cluster/rollway-cluster-driver
tests=$build/rollway_tests
for b in "$game" "$server" "$driver" "$tests"; do
  [ -x "$b" ] || { echo "cluster test: $b is not built" >&2; exit 2; }
done
scale=1
[ "${1:-}" = --long ] && scale=5

scratch=$(mktemp -d /tmp/rollway-cluster-test-XXXXXX)
# PostgreSQL runs as an unprivileged user when we are root: it must pass through this folder.
chmod 711 "$scratch"
cluster=$scratch/cluster
acks=$scratch/acks
load_pid=""
failed=0
netns=""
cleanup() {
  [ -z "$load_pid" ] || kill "$load_pid" 2> /dev/null || true
  scripts/cluster stop "$cluster" > /dev/null 2>&1 || true
  if [ -n "$netns" ]; then
    scripts/cluster stop "$scratch/slow" > /dev/null 2>&1 || true
    tests/cluster/slow-net.sh down "$netns" || true
  fi
  if [ "$failed" != 0 ]; then
    for log in "$cluster"/node*.log "$cluster"/nginx/error.log "$cluster"/postgres/postgres.log; do
      [ -s "$log" ] && { echo "--- tail of $log"; tail -n 15 "$log"; }
    done
  fi
  if [ -n "${KEEP:-}" ]; then echo "cluster test: kept $scratch"; else rm -rf "$scratch"; fi
}
trap 'failed=1; cleanup' ERR
trap cleanup EXIT
fail() {
  echo "cluster test: FAILED: $*" >&2
  failed=1
  exit 1
}
t0=$SECONDS
step() { printf '== cluster %3d s: %s\n' $((SECONDS - t0)) "$*"; }

# Replays: four runs of 7 to 17 s on their own tracks (different scores, so one account's best
# is plain), and one three-minute run for the verifiers to chew on.
record() {  # FOLDER NAME SEED FRAMES
  "$game" --headless --no-save --autopilot --seed "$3" --frames "$4" --record "$1/$2" > /dev/null 2>&1
  echo "$2 $("$game" --headless --verify "$1/$2" | sed -n 's/.*"score":\([0-9]*\).*/\1/p')" >> "$1/scores"
}
mkdir -p "$scratch/short" "$scratch/long" "$scratch/ticket"
for seed in 3 4 5 6; do record "$scratch/short" "s$seed.rwr" "$seed" $((300 + seed * 120)); done
record "$scratch/long" long.rwr 3 10800
replays=(--replays "$scratch/short" --replays "$scratch/long")

step "starting the cluster"
# Short leases on runs being verified, so a dead node's runs go to the others within the test.
lease=$((5 * scale))
sets="server.rate.account.perSecond=0 server.verifierLeaseSeconds=$lease ${CLUSTER_SETS:-}"
RATE=0 SERVER=$server SETS="$sets" \
  scripts/cluster start "$cluster" | sed 's/^/  /'
url=$(scripts/cluster url "$cluster")

load() {  # NAME REPLAYS [driver options]: a load in the background
  local name=$1 folder=$2
  shift 2
  "$driver" load --url "$url" --acks "$acks" --prefix "$name" --replays "$folder" "$@" \
    > "$scratch/$name.out" 2>&1 &
  load_pid=$!
}
finish() {  # NAME: waits for the load and shows its summary
  local rc=0
  wait "$load_pid" || rc=$?
  load_pid=""
  sed 's/^/  /' "$scratch/$1.out"
  [ "$rc" = 0 ] || fail "the $1 load failed"
}
check() {  # WHAT [driver prefix...]
  local what=$1
  shift
  "$@" "$driver" check --url "$url" --acks "$acks" "${replays[@]}" --seconds $((60 + 60 * scale)) \
    --expected "$scratch/expected" > "$scratch/check.out" 2>&1 || {
    sed 's/^/  /' "$scratch/check.out"
    fail "check after $what"
  }
  sed 's/^/  /' "$scratch/check.out"
}
status_of() { curl -s -o /dev/null -w '%{http_code}' "http://127.0.0.1:$(cat "$cluster/node$1.port")/readyz"; }

step "steady load, no fault"
load steady "$scratch/short" --accounts $((30 * scale)) --threads 16 --rate 100
finish steady
check "the steady load"

step "kill -9 one node under load"
load kill "$scratch/short" --accounts $((40 * scale)) --threads 16 --rate 40
sleep 1.5
scripts/cluster node 1 kill "$cluster"
sleep 2
scripts/cluster node 1 start "$cluster"
finish kill
check "a node killed"

step "kill -9 a node while it verifies; its jobs are left to the others"
sql() { scripts/cluster psql "$cluster" -tA -v ON_ERROR_STOP=1 -c "$1"; }
load verify "$scratch/long" --accounts $((120 * scale)) --threads 16 --rate 120
held=""
for _ in $(seq 200); do
  held=$(sql "SELECT string_agg(id::text, ',') FROM runs WHERE claimed_by = 'node2' AND status = 0")
  [ -n "$held" ] && break
  sleep 0.02
done
[ -n "$held" ] || fail "node2 never held a run to verify"
scripts/cluster node 2 kill "$cluster"
echo "  node2 killed while it held runs $held"
finish verify
# A dead node's claims stand until their lease runs out: the nodes here hold a run for $lease s.
# Node 2 stays down until every run is verified: those it held were finished by the others.
check "a node killed while verifying" env
left=$(sql "SELECT count(*) FROM runs WHERE id IN ($held) AND status <> 1")
[ "$left" = 0 ] || fail "$left of node2's runs are not verified"
scripts/cluster node 2 start "$cluster"

step "Redis restarted empty: reads right while the boards are rebuilt, then under load"
scripts/cluster redis restart-empty "$cluster"
check "Redis restarted empty"
load redis "$scratch/short" --accounts $((40 * scale)) --threads 16 --rate 40
sleep 1.5
scripts/cluster redis restart-empty "$cluster"
finish redis
check "Redis restarted empty under load"

step "PostgreSQL stopped for 10 s under load"
load postgres "$scratch/short" --accounts $((60 * scale)) --threads 16 --rate $((12 * scale)) --seconds 120
sleep 3
scripts/cluster postgres stop "$cluster"
sleep 2
down=$(status_of 3)
sleep 8
scripts/cluster postgres start "$cluster"
finish postgres
echo "  a node's readiness with PostgreSQL down: $down"
grep -q ' 503:' "$scratch/postgres.out" || fail "no 503 seen while PostgreSQL was down"
check "PostgreSQL stopped"

step "many clients at once for one player: only the best is kept, each run once"
load same "$scratch/short" --accounts 1 --copies 12 --threads 24
finish same
step "one ticket sent twice at once by 16 clients: one run"
"$driver" ticket --url "$url" --acks "$acks" --replays "$scratch/ticket" --game "$game" \
  --threads 16 --prefix twice | sed 's/^/  /'
[ "${PIPESTATUS[0]}" = 0 ] || fail "a ticket used twice"
replays+=(--replays "$scratch/ticket")

# The board the driver expects, against the one recomputed from the runs in PostgreSQL, and
# PostgreSQL's count of verified runs against the acknowledged ones.
check_postgres() {  # CLUSTER [prefix...]
  local folder=$1 out verified acked
  shift
  out=$("$@" scripts/cluster psql "$folder" -tA -v ON_ERROR_STOP=1 -f tests/cluster/board.sql) ||
    fail "psql could not read the board"
  diff <(echo "$out" | sed -n 's/^board|//p') "$scratch/expected" > "$scratch/board.diff" || {
    head -n 20 "$scratch/board.diff"
    fail "the board recomputed from PostgreSQL differs from the one the driver expects"
  }
  verified=$(echo "$out" | sed -n 's/^verified|//p')
  acked=$(sed -n 's/^check: \([0-9]*\) acknowledged.*/\1/p' "$scratch/check.out")
  [ "$verified" = "$acked" ] || fail "PostgreSQL holds $verified verified runs, $acked were acknowledged"
  echo "  PostgreSQL: $verified verified runs, the same board of $(wc -l < "$scratch/expected") players"
}

step "final check, and the boards recomputed from PostgreSQL"
check "everything"
check_postgres "$cluster"

step "the game plays against the cluster"
online=(--services online --server "$url" --data-dir "$scratch/game")
"$game" --headless --autopilot --seed 5 --frames 1500 "${online[@]}" > "$scratch/game.out" 2> "$scratch/game.err" ||
  fail "the game's run: $(tail -n 5 "$scratch/game.err")"
score=$(sed -n 's/^autopilot: score \([0-9]*\).*/\1/p' "$scratch/game.out")
# The next launch sends the run kept as the game closed; once verified it is on the board.
printf 'load 1\nsettle\nframes 2\nsettle\n' | "$game" --headless --script - "${online[@]}" > /dev/null 2>&1
shown=""
for _ in $(seq 20); do
  shown=$(printf 'pref set IsGameNew int 1\nload 1\nsettle\nclick LeaderboardButton\nframes 1\nsettle\nframes 1\ndump\n' |
    "$game" --headless --script - "${online[@]}" 2> /dev/null | grep -o '"LeaderboardScreen":{[^}]*' | head -n1)
  [[ "$shown" = *'"signedIn":true'* && "$shown" = *"\"best\":$score"* && "$shown" = *'"online":true,"tab":0,"rank":'* ]] && break
  sleep 0.5
done
[[ "$shown" = *"\"best\":$score"* && "$shown" = *'"rank":'* ]] || fail "the game's run is not on its leaderboard screen: $shown"
echo "  the game's autopilot run (score $score) on its leaderboard screen: ${shown:0:160}"

step "the server's own end-to-end cases through the balancer, each on an emptied cluster"
# The cases that need no settings of their own: accounts, boards, forged runs, a recorded run on
# both boards. tests/support/ServerProcess empties the cluster before each (tests/cluster/deployment.sh).
suites='ServerAccounts.*:ServerBoards.*:ServerRuns.*:ServerEndToEnd.*'
ROLLWAY_TEST_CLUSTER=$cluster "$tests" --gtest_filter="$suites" --gtest_brief=1 > "$scratch/suite.out" 2>&1 ||
  { tail -n 40 "$scratch/suite.out" >&2; fail "the server's cases through the balancer"; }
echo "  $(grep -o '[0-9]* tests\? from [0-9]* test suites\? ran.*' "$scratch/suite.out" | head -n1)"
scripts/cluster stop "$cluster" | sed 's/^/  /'

step "a slow network between the nodes and the databases: 20 ms each way"
if [ "$(id -u)" != 0 ] || ! command -v wirefilter > /dev/null; then
  echo "  skipped: network namespaces need root, and the delay Debian's vde2 (scripts/setup test)"
else
  netns=rwc$$
  tests/cluster/slow-net.sh up "$netns" 20 "$scratch/slownet"
  in_ns=(ip netns exec "$netns-c")
  "${in_ns[@]}" env DB_NETNS="$netns-d" DB_ADDRESS=10.77.0.2 RATE=0 SERVER="$server" \
    SETS="$sets" scripts/cluster start "$scratch/slow" | sed 's/^/  /'
  url=$("${in_ns[@]}" scripts/cluster url "$scratch/slow")
  acks=$scratch/slow-acks
  replays=(--replays "$scratch/short")
  "${in_ns[@]}" "$driver" load --url "$url" --acks "$acks" --prefix slow --replays "$scratch/short" \
    --accounts $((20 * scale)) --threads 16 --rate 40 | sed 's/^/  /'
  [ "${PIPESTATUS[0]}" = 0 ] || fail "the load over the slow network"
  check "the slow network" "${in_ns[@]}"
  check_postgres "$scratch/slow" "${in_ns[@]}"
fi
step "all passed"
