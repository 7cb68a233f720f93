#!/usr/bin/env bash
# A slow network between the cluster's nodes and its databases, made of this machine's own
# network namespaces (nothing in the machine's own network changes): NAME-c for the nodes, the
# balancer and the load, NAME-d for PostgreSQL and Redis at 10.77.0.2. Between them a link
# delayed both ways by a VDE wire filter (the kernel here has no netem):
#   NAME-c: tap "slow" 10.77.0.1 <- wirefilter -d MS -> vde_switch on tap "wire" = bridge "dbbr"
#           = veth "tod" <-> NAME-d: veth "db" 10.77.0.2
# Needs root and Debian's vde2.
# Usage: tests/cluster/slow-net.sh up NAME MS DIR   (DIR keeps the switch's socket and logs)
#        tests/cluster/slow-net.sh down NAME        (ends the processes in both, removes them)
set -euo pipefail

what=${1:-}
name=${2:-}
[[ "$name" =~ ^[a-z0-9-]{1,12}$ ]] || {
  echo "slow-net: NAME is 1 to 12 of a-z 0-9 -" >&2
  exit 2
}
c=$name-c
d=$name-d

down() {
  local ns pid
  for ns in "$c" "$d"; do
    ip netns list | grep -qw "^$ns" || continue
    # Every process in these namespaces is this script's or the cluster's, started for the test.
    for pid in $(ip netns pids "$ns"); do kill "$pid" 2> /dev/null || true; done
    sleep 0.2
    for pid in $(ip netns pids "$ns"); do kill -KILL "$pid" 2> /dev/null || true; done
    ip netns del "$ns"
  done
}

case "$what" in
  up)
    ms=${3:-}
    dir=${4:-}
    [[ "$ms" =~ ^[0-9]{1,4}$ ]] && [ -n "$dir" ] || {
      echo "slow-net: up NAME MS DIR" >&2
      exit 2
    }
    command -v vde_switch > /dev/null && command -v wirefilter > /dev/null || {
      echo "slow-net: vde_switch and wirefilter are needed (Debian's vde2)" >&2
      exit 1
    }
    mkdir -p "$dir"
    trap 'down' ERR
    ip netns add "$c"
    ip netns add "$d"
    in_c() { ip netns exec "$c" "$@"; }
    in_c ip link set lo up
    ip netns exec "$d" ip link set lo up
    in_c ip tuntap add dev wire mode tap
    in_c ip tuntap add dev slow mode tap
    in_c ip link add dbbr type bridge
    in_c ip link add tod type veth peer name db netns "$d"
    in_c ip link set wire master dbbr
    in_c ip link set tod master dbbr
    for dev in wire slow dbbr tod; do in_c ip link set "$dev" up; done
    in_c ip addr add 10.77.0.1/24 dev slow
    ip netns exec "$d" ip addr add 10.77.0.2/24 dev db
    ip netns exec "$d" ip link set db up
    in_c vde_switch --daemon --hub --tap wire --sock "$dir/switch" < /dev/null > "$dir/switch.log" 2>&1
    # wirefilter keeps its console on standard input: a pipe that never ends keeps it running.
    in_c setsid -f sh -c "sleep infinity | wirefilter -v '$dir/switch:tap://slow' -d $ms" \
      < /dev/null > "$dir/wirefilter.log" 2>&1
    # Up once a connection goes through (refused by the empty far side is an answer too).
    for _ in $(seq 50); do
      answer=$(in_c bash -c 'exec 3<> /dev/tcp/10.77.0.2/9' 2>&1 || true)
      [[ "$answer" = *refused* ]] && exit 0
      sleep 0.1
    done
    echo "slow-net: the delayed link does not carry traffic" >&2
    down
    exit 1
    ;;
  down) down ;;
  *)
    echo "slow-net: up NAME MS DIR | down NAME" >&2
    exit 2
    ;;
esac
