#!/usr/bin/env bash
# A windowed run of 300 frames under one Xvfb server, for one or more builds, interleaved and
# pinned to the same cores: launch to the first frame on screen (--stats) and peak resident
# memory; min / median / max over the runs.
# Usage: bench/window_startup.sh [runs] binary...
set -euo pipefail
runs=${1:-5}
shift
[ $# -gt 0 ] || set -- build/release/rollway
cores=${CORES:-4-7}
export DISPLAY=:${XDISPLAY:-96} SDL_AUDIODRIVER=dummy
Xvfb "$DISPLAY" -screen 0 1080x1920x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1
declare -A first rss
for ((k = 0; k < runs; k++)); do
  for b in "$@"; do
    out=$(taskset -c "$cores" /usr/bin/time -f 'rss %M' "$b" --no-save --stats --frames 300 \
      --window 540x960 2>&1)
    first[$b]+="$(awk '/first frame on screen/ {print $5}' <<<"$out") "
    rss[$b]+="$(awk '/^rss/ {print $2 / 1024}' <<<"$out") "
  done
done
stats() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {printf "%s / %s / %s", a[1], a[int((NR+1)/2)], a[NR]}'; }
for b in "$@"; do
  echo "$b: first frame ms $(stats <<<"${first[$b]}"), peak RSS MiB $(stats <<<"${rss[$b]}")"
done
