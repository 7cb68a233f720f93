#!/usr/bin/env bash
# How the cluster scales from 1 to 3 nodes: PostgreSQL, Redis and three rollway-server nodes, each
# on cores of its own, wrk on the others, loopback only. Each repetition measures, for 1, 2 and 3
# nodes (in a rotating order, so a change in the machine's load falls on every count alike):
# registrations, logins, run submissions (the acknowledgement: verifiers run niced and their
# backlog is drained between phases), top-100 reads and around-me reads. wrk's threads are spread
# over the nodes directly (no balancer in the path); connections grow with the nodes. Prints every
# phase, then min / median / max of each, the 3-node/1-node ratios and the databases' CPU.
# Usage: bench/cluster/scaling.sh [SECONDS a phase, default 5] [REPEATS, default 3]
#   NODE_CPUS="0-1 2-3 4-5" PG_CPUS=6-9 REDIS_CPUS=10 LOAD_CPUS=11-14 CONNECTIONS=32 (a node)
#   THREADS=6 (wrk's, a multiple of 1, 2 and 3) STORAGE=sqlite (one node on its own file instead)
set -euo pipefail
cd "$(dirname "$0")/../.."

seconds=${1:-5}
repeats=${2:-3}
[ "$seconds" -ge 1 ] && [ "$seconds" -le 60 ] || { echo "scaling: 1 to 60 seconds a phase" >&2; exit 2; }
[ "$repeats" -ge 1 ] && [ "$repeats" -le 10 ] || { echo "scaling: 1 to 10 repetitions" >&2; exit 2; }
read -r -a node_cpus <<<"${NODE_CPUS:-0-1 2-3 4-5}"
pg_cpus=${PG_CPUS:-6-9}
redis_cpus=${REDIS_CPUS:-10}
load_cpus=${LOAD_CPUS:-11-14}
per_node=${CONNECTIONS:-32}
threads=${THREADS:-6}
storage=${STORAGE:-postgres}
max_nodes=${#node_cpus[@]}
[ "$storage" = sqlite ] && max_nodes=1

NAME=cluster-scaling
. bench/cluster/lib.sh
results="$scratch/results"
: >"$results"

if [ "$storage" != sqlite ]; then
  pg_start "$pg_cpus"
  if server_has_redis; then redis_start "$redis_cpus"; else echo "scaling: this server keeps nothing in Redis: PostgreSQL alone" >&2; fi
fi
for i in $(seq "$max_nodes"); do
  named=()
  [ "$storage" = sqlite ] || named=(--set "server.node=node$i")
  node_start "$i" "${node_cpus[i - 1]}" "${named[@]}" \
    --set server.verifierThreads=1
done

nodes_list() {  # K: the first K nodes' addresses
  local i list=""
  for i in $(seq "$1"); do list+="${list:+,}127.0.0.1:${node_port[i]}"; done
  echo "$list"
}

# One wrk phase against the first K nodes; appends "K LABEL rps p50 p99 pg_cores redis_cores
# nodes_cores pg_waiting redis_waiting codes" to the results and prints the line (cores busy, and
# how many threads' worth of time PostgreSQL and Redis spent waiting for a core).
phase() {  # K LABEL SCRIPT MODE SESSIONS [SECONDS]
  local k=$1 label=$2 script=$3 mode=$4 sessions=$5 length=${6:-$seconds} out pg0 rd0 nd0 pg1 rd1 nd1 i t0 t1
  local pw0=0 rw0=0 pw1=0 rw1=0
  pg0=0 rd0=0 nd0=0 pg1=0 rd1=0 nd1=0
  [ -n "$pg_dir" ] && pg0=$(cpu_ticks "$(pg_pid)") && pw0=$(wait_ns "$(pg_pid)")
  [ -n "$redis_pid" ] && rd0=$(cpu_ticks "$redis_pid") && rw0=$(wait_ns "$redis_pid")
  for i in $(seq "$k"); do nd0=$((nd0 + $(cpu_ticks "${node_pid[i]}"))); done
  t0=$(date +%s.%N)
  out=$(WRK_NODES=$(nodes_list "$k") WRK_SCRIPT="bench/server/$script" WRK_LABEL="$label" WRK_MODE=$mode \
    WRK_OUT="$sessions" WRK_REPLAY="$scratch/short.b64" WRK_THREADS=$threads \
    taskset -c "$load_cpus" wrk -t"$threads" -c$((per_node * k)) -d"${length}s" --latency \
    -s bench/cluster/spread.lua "http://127.0.0.1:${node_port[1]}" | grep '^RESULT')
  t1=$(date +%s.%N)
  [ -n "$pg_dir" ] && pg1=$(cpu_ticks "$(pg_pid)") && pw1=$(wait_ns "$(pg_pid)")
  [ -n "$redis_pid" ] && rd1=$(cpu_ticks "$redis_pid") && rw1=$(wait_ns "$redis_pid")
  for i in $(seq "$k"); do nd1=$((nd1 + $(cpu_ticks "${node_pid[i]}"))); done
  # shellcheck disable=SC2086
  local $(echo "$out" | cut -d' ' -f2-)
  line=$(awk -v k="$k" -v l="$label" -v r="$rps" -v a="$p50" -v b="$p99" -v c="$codes" -v e="$socket_errors" \
    -v w="$(echo "$t1 - $t0" | bc)" -v hz="$(getconf CLK_TCK)" -v p=$((pg1 - pg0)) -v d=$((rd1 - rd0)) -v n=$((nd1 - nd0)) \
    -v pw=$((pw1 - pw0)) -v rw=$((rw1 - rw0)) \
    'BEGIN { printf "%d %s %s %s %s %.2f %.2f %.2f %.2f %.2f %s/err:%s\n", k, l, r, a, b, p / hz / w, d / hz / w, n / hz / w,
             pw / 1e9 / w, rw / 1e9 / w, c, e }')
  echo "$line" >>"$results"
  echo "scaling: $line"
}

# Verification is not what is measured: wait for the niced verifiers' backlog to drain.
drain() {
  local left
  for _ in $(seq 600); do
    left=$(pending)
    [ "$left" = 0 ] && return
    sleep 0.1
  done
  echo "scaling: $left runs still waiting for verification after 60 s" >&2
}
pending() {
  if [ "$storage" = sqlite ]; then
    curl -s "http://127.0.0.1:${node_port[1]}/v1/health" | sed -n 's/.*"verification_queue":\([0-9]*\).*/\1/p'
  else
    psql_q "SELECT count(*) FROM runs WHERE status = 0"
  fi
}

build/release/rollway --headless --no-save --autopilot --seed 5 --frames 120 --record "$scratch/short.rwr" >/dev/null 2>&1
base64 -w0 "$scratch/short.rwr" >"$scratch/short.b64"
echo "scaling: $max_nodes node(s) on cores ${node_cpus[*]:0:$max_nodes}, storage $storage" \
  "${pg_url:+(PostgreSQL on $pg_cpus, Redis on $redis_cpus)}, wrk on $load_cpus ($threads threads," \
  "$per_node connections a node), ${seconds}s a phase, $repeats repetitions; load: $(uptime | sed 's/.*load/load/')"

# Players on the board for the reads: each signs in and sends a run, verified before any reads.
phase "$max_nodes" warm-signin signin.lua new "$scratch/board" $((seconds * 2)) >/dev/null
phase "$max_nodes" warm-submit authed.lua submit "$scratch/board" >/dev/null
drain
echo "scaling: $(cat "$scratch"/board.* | wc -l) players on the board for the reads"

order=$(seq "$max_nodes")
for rep in $(seq "$repeats"); do
  for k in $order; do
    s="$scratch/s$rep-$k"
    # Long enough to leave more new players than the submissions that follow can use.
    phase "$k" register signin.lua new "$s" $((seconds * 3))
    phase "$k" login signin.lua existing "$s"
    phase "$k" submit authed.lua submit "$s"
    drain
    phase "$k" top100 top.lua top "$scratch/board"
    phase "$k" around authed.lua around "$scratch/board"
  done
  order=$(echo "$order" | awk 'NR > 1 { print } NR == 1 { first = $0 } END { print first }')
done

echo "scaling: load average at the end: $(uptime | sed 's/.*average: //')"
echo "scaling: min / median / max over $repeats repetitions (requests/s; p50, p99 in ms)"
awk '
  function sort(a, n,   i, j, t) { for (i = 2; i <= n; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
  function stat(key, col,   a, n, i) {
    n = count[key]; for (i = 1; i <= n; i++) a[i] = val[key, i, col]; sort(a, n)
    return sprintf("%s/%s/%s", a[1], a[int((n + 1) / 2)], a[n])
  }
  function median(key, col,   a, n, i) {
    n = count[key]; for (i = 1; i <= n; i++) a[i] = val[key, i, col]; sort(a, n); return a[int((n + 1) / 2)]
  }
  { key = $2 " " $1; n = ++count[key]; for (c = 3; c <= 10; c++) val[key, n, c] = $c + 0; labels[$2] = 1; if ($1 > maxk) maxk = $1 }
  END {
    split("register login submit top100 around", order, " ")
    for (o = 1; o <= 5; o++) {
      l = order[o]; if (!(l in labels)) continue
      for (k = 1; k <= maxk; k++) {
        key = l " " k; if (!(key in count)) continue
        printf "  %-8s %d node(s): %s /s, p50 %s, p99 %s; cores busy: PostgreSQL %s, Redis %s, nodes %s; waiting for a core: PostgreSQL %s, Redis %s\n", l, k,
          stat(key, 3), stat(key, 4), stat(key, 5), stat(key, 6), stat(key, 7), stat(key, 8), stat(key, 9), stat(key, 10)
      }
      if ((l " 1") in count && (l " " maxk) in count && maxk > 1)
        printf "  %-8s %d/1 nodes: %.2fx (medians)\n", l, maxk, median(l " " maxk, 3) / median(l " 1", 3)
    }
  }' "$results"
