#!/bin/sh
# Replay size per minute of play over 20 autopilot seeds (each run to its death): min, median and
# worst, in bytes per minute, with the seconds each run lasted.
# usage: bench/replay_sizes.sh [path/to/rollway]
set -eu
bin=${1:-build/release/rollway}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for seed in $(seq 1 20); do
    "$bin" --headless --no-save --autopilot --seed "$seed" --record "$work/$seed.rwr" >/dev/null
    seconds=$("$bin" --headless --verify "$work/$seed.rwr" | sed 's/.*"seconds":\([0-9.]*\).*/\1/')
    bytes=$(stat -c %s "$work/$seed.rwr")
    echo "$seed $bytes $seconds"
done | awk '{ perMinute = $2 * 60 / $3; print perMinute, $1, $2, $3 }' | sort -n > "$work/sizes"
awk '{ printf "seed %3d: %6d bytes, %6.1f s, %6.0f bytes/min\n", $2, $3, $4, $1 }' "$work/sizes"
awk '{ v[NR] = $1 } END { printf "bytes per minute: min %.0f, median %.0f, worst %.0f (%d runs)\n", v[1], (v[10] + v[11]) / 2, v[NR], NR }' "$work/sizes"
