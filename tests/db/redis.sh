#!/usr/bin/env bash
# A scratch Redis for tests and scripts: no persistence, loopback only, on a free port.
# Usage: tests/db/redis.sh start DIR [PORT]  starts it with DIR as its folder (on PORT, else a free
#                                           one); prints one line, its URL
#        tests/db/redis.sh stop DIR           stops the one started in DIR (and waits for it to go)
set -euo pipefail

what=${1:-}
dir=${2:-}
want=${3:-}
if [ -z "$what" ] || [ -z "$dir" ]; then
  sed -n '2,5p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
fi
server=$(command -v redis-server || true)
if [ -z "$server" ]; then
  echo "redis.sh: redis-server is missing (scripts/setup installs it)" >&2
  exit 1
fi

case "$what" in
  start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    # A port another process takes between our check and the server's bind is tried again.
    for _ in 1 2 3 4 5 6 7 8; do
      port=$want
      [ -n "$port" ] || port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
      rm -f "$dir/redis.pid"
      if "$server" --bind 127.0.0.1 --port "$port" --dir "$dir" --save "" --appendonly no \
          --daemonize yes --pidfile "$dir/redis.pid" --logfile "$dir/redis.log" \
          --protected-mode yes >/dev/null 2>&1; then
        for _ in $(seq 1 100); do
          if redis-cli -h 127.0.0.1 -p "$port" ping 2>/dev/null | grep -q PONG; then
            echo "$port" >"$dir/redis.port"
            echo "redis://127.0.0.1:$port/0"
            exit 0
          fi
          sleep 0.05
        done
        [ -f "$dir/redis.pid" ] && kill "$(cat "$dir/redis.pid")" 2>/dev/null || true
      fi
    done
    echo "redis.sh: redis-server did not start (see $dir/redis.log)" >&2
    exit 1
    ;;
  stop)
    [ -f "$dir/redis.pid" ] || exit 0
    pid=$(cat "$dir/redis.pid")
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do
      kill -0 "$pid" 2>/dev/null || { rm -f "$dir/redis.pid"; exit 0; }
      sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
    rm -f "$dir/redis.pid"
    ;;
  *)
    echo "redis.sh: unknown command \"$what\": start or stop" >&2
    exit 2
    ;;
esac
