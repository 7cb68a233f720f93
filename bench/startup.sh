#!/usr/bin/env bash
# Start-up to the first frame and peak memory, for Rollway and for Debian's neverball, measured the
# same way under one Xvfb server: the time from launch until the program's window is mapped, and
# the peak resident memory after 5 s of running.
# Usage: bench/startup.sh [rollway binary]   (needs xvfb, xdotool; neverball is optional)
set -euo pipefail
binary=${1:-build/release/rollway}
export DISPLAY=:97
Xvfb $DISPLAY -screen 0 1080x1920x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null' EXIT
sleep 1

measure() {  # name, window name (unused: the window is found by its process), command...
  local name=$1 window=$2
  shift 2
  local best=999999
  for run in 1 2 3; do
    local start=$(date +%s%N)
    "$@" >/dev/null 2>&1 &
    local pid=$!
    # Poll every 10 ms (xdotool's own --sync waits half a second between looks).
    for _ in $(seq 3000); do
      xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1 && break
      sleep 0.01
    done
    local ms=$(( ($(date +%s%N) - start) / 1000000 ))
    [ $ms -lt $best ] && best=$ms
    sleep 5
    local peak=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
    kill $pid 2>/dev/null; wait $pid 2>/dev/null || true
    echo "$name run $run: window after $ms ms, peak memory ${peak} kB"
  done
  echo "$name: best start-up $best ms"
}

measure rollway Rollway "$binary" --no-save
if command -v neverball >/dev/null || [ -x /usr/games/neverball ]; then
  nb=$(command -v neverball || echo /usr/games/neverball)
  measure neverball Neverball "$nb"
fi
