#!/usr/bin/env bash
# A scratch PostgreSQL for tests and local clusters: its own data in DIR, a free loopback port and
# a unix socket in DIR, never the system's service or its default port.
#   tests/db/postgres.sh start DIR   make the database cluster in DIR if it has none (with the
#                                    database "rollway"), start it, print its connection string
#   tests/db/postgres.sh stop DIR    fast shutdown (the data stays for another start)
# A second start on the same DIR comes back on the same port, as a database server restarted
# after an outage does. As root the server runs as "nobody" (PostgreSQL refuses root): DIR is
# given to that user, and root's folders above it get search permission for it.
set -euo pipefail

usage() { sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -eq 2 ] || usage
what=$1
dir=$2
case "$what" in start|stop) ;; *) usage ;; esac

bin=${ROLLWAY_PG_BIN:-}
if [ -z "$bin" ]; then
  for b in /usr/lib/postgresql/*/bin; do [ -x "$b/postgres" ] && bin=$b; done
fi
if [ -z "$bin" ] || [ ! -x "$bin/postgres" ]; then
  echo "postgres.sh: no PostgreSQL server binaries found (scripts/setup test installs postgresql)" >&2
  exit 3
fi

mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
data=$dir/data
as=()
if [ "$(id -u)" -eq 0 ]; then
  runner=${ROLLWAY_PG_USER:-nobody}
  chown "$runner" "$dir"
  [ -d "$data" ] && chown -R "$runner" "$data"
  as=(runuser -u "$runner" --)
  # The server's user must pass through DIR's parents: a scratch folder from mktemp (root's,
  # mode 700) gets search permission only, which lists nothing in it.
  up=$(dirname "$dir")
  while [ "$up" != / ] && ! "${as[@]}" test -x "$up"; do
    [ "$(stat -c %u "$up")" -eq 0 ] && chmod o+x "$up"
    up=$(dirname "$up")
  done
  if ! "${as[@]}" test -x "$dir"; then
    echo "postgres.sh: user $runner cannot enter $dir: choose a folder under /tmp" >&2
    exit 1
  fi
fi

pg() { "${as[@]}" "$@"; }

if [ "$what" = stop ]; then
  [ -f "$data/postmaster.pid" ] || exit 0
  pg "$bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null
  exit 0
fi

fresh=0
if [ ! -f "$data/PG_VERSION" ]; then
  pg "$bin/initdb" -D "$data" -U rollway --auth=trust -E UTF8 --locale=C.UTF-8 --no-sync \
    >"$dir/initdb.log" 2>&1 || { cat "$dir/initdb.log" >&2; exit 1; }
  fresh=1
fi

# A port picked at random among the unprivileged ones; taken ones are tried again. The chosen
# one is kept in DIR so a restart comes back where the clients look.
start_on() {
  pg "$bin/pg_ctl" -D "$data" -l "$dir/server.log" -w -t 20 \
    -o "-p $1 -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c synchronous_commit=on \
        -c full_page_writes=off -c shared_buffers=32MB -c max_connections=200" start >/dev/null 2>&1
}
if [ -f "$dir/port" ]; then
  port=$(cat "$dir/port")
  start_on "$port" || { tail -n 20 "$dir/server.log" >&2; exit 1; }
else
  started=0
  for _ in $(seq 1 20); do
    port=$(( 20000 + RANDOM % 40000 ))
    if start_on "$port"; then started=1; break; fi
  done
  if [ $started -eq 0 ]; then tail -n 20 "$dir/server.log" >&2; exit 1; fi
  echo "$port" >"$dir/port"
fi

if [ $fresh -eq 1 ]; then
  pg "$bin/createdb" -h "$dir" -p "$port" -U rollway rollway
fi
echo "host=127.0.0.1 port=$port dbname=rollway user=rollway"
