# Sourced by the server benchmarks: builds the server and the game, makes a scratch folder
# ($scratch, removed on exit) with a ticket key of its own, and stop() ends the server started
# into $server_pid. NAME is the benchmark's name for the scratch folder.
cmake --preset release >/dev/null
cmake --build --preset release --target rollway-server rollway -j "${JOBS:-4}" >/dev/null
scratch=$(mktemp -d "/tmp/rollway-$NAME-XXXXXX")
server_pid=""
stop() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  server_pid=""
}
trap 'stop; rm -rf "$scratch"' EXIT
(umask 077 && od -An -N32 -tx1 /dev/urandom | tr -d ' \n' > "$scratch/key")
