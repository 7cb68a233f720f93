# Sourced by the cluster benchmarks: a scratch PostgreSQL, a scratch Redis and rollway-server nodes,
# each started on the cores it is given (taskset; children inherit the mask), on free loopback
# ports, and all stopped on exit, however the script ends. NAME names the scratch folder; set
# SCRATCH_PARENT to put it somewhere with more room than /tmp.
#   pg_start CPUS [-c name=value ...]   sets pg_url; PostgreSQL runs as the user "postgres" when root
#   pg_restart [-c name=value ...]      the same data folder, other settings
#   redis_start CPUS                    sets redis_url
#   node_start I CPUS [--set K=V ...]   sets node_port[I], node_pid[I]; THREADS_A_CORE request
#                                       threads a core (4)
#   node_stop I
set -euo pipefail

pg_bin=${PG_BIN:-/usr/lib/postgresql/15/bin}
command -v wrk >/dev/null || { echo "$NAME: wrk is needed (scripts/setup test installs it)" >&2; exit 1; }
[ -x "$pg_bin/postgres" ] && command -v redis-server >/dev/null && command -v psql >/dev/null ||
  { echo "$NAME: PostgreSQL 15 and Redis are needed (scripts/setup installs them)" >&2; exit 1; }

cmake --preset release >/dev/null
cmake --build --preset release --target rollway-server rollway -j "${JOBS:-4}" >/dev/null
scratch=$(mktemp -d "${SCRATCH_PARENT:-/tmp}/rollway-$NAME-XXXXXX")
chmod 755 "$scratch"
(umask 077 && od -An -N32 -tx1 /dev/urandom | tr -d ' \n' >"$scratch/key")

pg_dir="" pg_on="" pg_port="" pg_url="" redis_pid="" redis_url=""
declare -a node_pid=() node_port=()

free_port() {
  python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# PostgreSQL refuses to run as root, so as root its folder belongs to the "postgres" user.
pg_user=()
[ "$(id -u)" = 0 ] && pg_user=(runuser -u postgres --)
as_pg() { "${pg_user[@]}" "$@"; }

pg_start() {  # CPUS [-c name=value ...]
  pg_on=$1
  shift
  pg_dir="$scratch/pg"
  mkdir -p "$pg_dir"
  [ "$(id -u)" = 0 ] && chown postgres: "$pg_dir"
  as_pg "$pg_bin/initdb" -D "$pg_dir/data" -A trust -U rollway -E UTF8 --no-sync >"$scratch/pg-initdb.log"
  pg_port=$(free_port)
  pg_launch "$@"
  as_pg "$pg_bin/createdb" -h 127.0.0.1 -p "$pg_port" -U rollway rollway
  pg_url="postgresql://rollway@127.0.0.1:$pg_port/rollway"
}

pg_launch() {
  local opts="-p $pg_port -k $pg_dir -c listen_addresses=127.0.0.1 -c max_connections=300"
  opts+=" -c shared_buffers=${PG_SHARED_BUFFERS:-1GB} -c max_wal_size=8GB -c checkpoint_timeout=30min"
  while [ $# -gt 0 ]; do opts+=" $1 $2"; shift 2; done
  taskset -c "$pg_on" "${pg_user[@]}" "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w -t 120 \
    -o "$opts" start >/dev/null
}

pg_restart() {  # [-c name=value ...]
  as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -m fast -w stop >/dev/null
  pg_launch "$@"
}

pg_stop() {
  if [ -n "$pg_dir" ] && [ -f "$pg_dir/data/postmaster.pid" ]; then
    as_pg "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate -w stop >/dev/null 2>&1 || true
  fi
}

psql_q() {  # SQL: one value or rows, unaligned
  psql "$pg_url" -X -q -v ON_ERROR_STOP=1 -At -c "$1"
}

# Whether this build of the server keeps ranks and sessions in Redis.
server_has_redis() { grep -qs '"storage.redis"' server/ServerConfig.h; }

redis_start() {  # CPUS
  local port
  port=$(free_port)
  mkdir -p "$scratch/redis"
  # REDIS_IO_THREADS > 1: Redis reads and answers its clients on that many threads (give it as
  # many cores); commands still run one at a time on its main thread.
  local io=()
  [ "${REDIS_IO_THREADS:-1}" -gt 1 ] && io=(--io-threads "$REDIS_IO_THREADS" --io-threads-do-reads yes)
  taskset -c "$1" redis-server --bind 127.0.0.1 --port "$port" --save '' --appendonly no \
    --dir "$scratch/redis" --logfile "$scratch/redis/log" "${io[@]}" &
  redis_pid=$!
  for _ in $(seq 100); do redis-cli -p "$port" ping >/dev/null 2>&1 && break; sleep 0.05; done
  redis_url="redis://127.0.0.1:$port/0"
  redis_port=$port
}

redis_stop() {
  if [ -n "$redis_pid" ]; then kill "$redis_pid" 2>/dev/null || true; wait "$redis_pid" 2>/dev/null || true; fi
  redis_pid=""
}

# The storage settings every node gets: PostgreSQL and Redis once started, else SQLite in DATA.
node_storage() {
  if [ -n "$pg_url" ]; then echo "--set storage.kind=postgres --set storage.postgres=$pg_url"; fi
  if [ -n "$redis_url" ]; then echo "--set storage.redis=$redis_url"; fi
}

node_start() {  # I CPUS [--set K=V ...]
  local i=$1 cpus=$2 ncpu out
  shift 2
  ncpu=$(taskset -c "$cpus" nproc)
  out="$scratch/node$i.out"
  mkdir -p "$scratch/node$i"
  # shellcheck disable=SC2046
  # Requests wait on the databases with a thread held, so a node needs more threads than cores.
  taskset -c "$cpus" "${SERVER_BIN:-build/release/server/rollway-server}" --data "$scratch/node$i" --port 0 --log error \
    --set "server.ticketKeyFile=$scratch/key" --set "server.threads=$((ncpu * ${THREADS_A_CORE:-4}))" \
    --set server.rate.address.perSecond=0 --set server.rate.account.perSecond=0 \
    $(node_storage) "$@" >"$out" 2>"$scratch/node$i.err" &
  node_pid[i]=$!
  for _ in $(seq 1200); do
    grep -q listening "$out" 2>/dev/null && break
    kill -0 "${node_pid[i]}" 2>/dev/null || break
    sleep 0.05
  done
  node_port[i]=$(sed -n 's/.*:\([0-9]*\)$/\1/p' "$out")
  [ -n "${node_port[i]}" ] || { echo "$NAME: node $i did not start:" >&2; cat "$scratch/node$i.err" >&2; exit 1; }
}

node_stop() {  # I
  local pid=${node_pid[$1]:-}
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  node_pid[$1]=""
}

stop_all() {
  local i
  for i in "${!node_pid[@]}"; do node_stop "$i"; done
  redis_stop
  pg_stop
}
trap 'stop_all; [ -n "${KEEP:-}" ] || rm -rf "$scratch"' EXIT
trap 'exit 130' INT TERM

# CPU time (user + system, in clock ticks) of a process, its threads and its children so far,
# those still running included (PostgreSQL's backends live as long as the nodes' connections).
cpu_ticks() {  # PID
  local pids
  pids="$1 $(pgrep -P "$1" | tr '\n' ' ')"
  # shellcheck disable=SC2086
  (cd /proc && cat $(printf '%s/stat ' $pids) 2>/dev/null) |
    awk '{ sub(/^.*\) /, ""); t += $12 + $13 + $14 + $15 } END { print t + 0 }'
}
pg_pid() { head -1 "$pg_dir/data/postmaster.pid"; }

# Nanoseconds a process's threads (and its children's) have spent ready to run but waiting for
# a core: pinning gives a server its cores, not the cores to itself on a shared machine.
wait_ns() {  # PID
  local p
  for p in "$1" $(pgrep -P "$1"); do cat /proc/"$p"/task/*/schedstat 2>/dev/null; done |
    awk '{ t += $2 } END { printf "%.0f\n", t }'
}
