#!/usr/bin/env bash
# The server's own test suite against a running cluster (scripts/cluster start DIR) instead of a
# server of its own: tests/support/ServerProcess calls this, when ROLLWAY_TEST_CLUSTER names the
# cluster's folder, to start each test from nothing and to read the database.
#
# Usage: tests/cluster/deployment.sh empty DIR        every account, run and rank removed
#        tests/cluster/deployment.sh query DIR SQL    the first column of the first row of SQL
set -euo pipefail
cd "$(dirname "$0")/../.."
what=${1:-}
dir=${2:-}
[ -n "$dir" ] && [ -d "$dir" ] || { echo "deployment: no cluster folder \"$dir\"" >&2; exit 2; }
case "$what" in
  empty)
    # Every table but the schema's version, as one statement; then Redis, which the nodes
    # rebuild from the emptied database by themselves.
    tables=$(scripts/cluster psql "$dir" -tA -v ON_ERROR_STOP=1 -c \
      "SELECT string_agg(quote_ident(tablename), ', ') FROM pg_tables
       WHERE schemaname = 'public' AND tablename <> 'schema_version'")
    scripts/cluster psql "$dir" -q -v ON_ERROR_STOP=1 -c "TRUNCATE $tables CASCADE" > /dev/null
    redis-cli -s "$dir/redis/redis.sock" FLUSHALL > /dev/null
    ;;
  query)
    [ $# -eq 3 ] || { echo "deployment: query DIR SQL" >&2; exit 2; }
    scripts/cluster psql "$dir" -tA -v ON_ERROR_STOP=1 -c "$3" | head -n 1
    ;;
  *) echo "deployment: empty DIR | query DIR SQL" >&2; exit 2 ;;
esac
