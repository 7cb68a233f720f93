#!/usr/bin/env bash
# Headless start-up: wall time and peak resident memory of a run that quits at once, for one or
# more builds, interleaved and pinned to the same cores; min / median / max over the runs.
# Usage: bench/headless_startup.sh [runs] binary...
set -euo pipefail
runs=${1:-15}
shift
[ $# -gt 0 ] || set -- build/release/rollway
cores=${CORES:-2}
declare -A wall rss
for ((k = 0; k < runs; k++)); do
  for b in "$@"; do
    out=$(taskset -c "$cores" /usr/bin/time -f '%e %M' "$b" --headless --no-save --script /dev/null 2>&1 >/dev/null | tail -1)
    wall[$b]+="$(awk '{print $1 * 1000}' <<<"$out") "
    rss[$b]+="$(awk '{print $2 / 1024}' <<<"$out") "
  done
done
stats() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {printf "%s / %s / %s", a[1], a[int((NR+1)/2)], a[NR]}'; }
for b in "$@"; do
  echo "$b: start-up ms $(stats <<<"${wall[$b]}"), peak RSS MiB $(stats <<<"${rss[$b]}")"
done
