#!/usr/bin/env bash
# The same autopilot runs on two builds, compared bit for bit: the desktop binary (GCC, glibc)
# and the headless runner built for Node (the browser's compiler, C library and WebAssembly).
# Each run prints the simulation's state at every second of game time (--state-trace: the ball,
# the track, the score, the wallet, the random generator, every simulated object's pose, all as
# bits); the first line that differs names the second where the builds parted. Each run's replay
# (--record) must be the same bytes from both builds, and verify (--verify) on the other build.
# Usage: tests/crossbuild/run.sh NATIVE_BINARY NODE_RUNNER_JS
# Exit 0 when all agree, 1 on a difference, 77 (skipped, for ctest) without the Node runner.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: tests/crossbuild/run.sh NATIVE_BINARY NODE_RUNNER_JS" >&2
  exit 2
fi
native=$1
runner=$2
if [ ! -f "$runner" ] || ! command -v node >/dev/null 2>&1; then
  echo "crossbuild: skipped: no $runner (scripts/web --test builds it) or no node" >&2
  exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seed, frames (60 a second: five minutes) and what else the run is given. The invulnerable
# runs last the whole five minutes through every kind of piece and power-up; the others end
# where the autopilot dies, which both builds must agree on too.
runs=(
  "1 18000 --invulnerable"
  "2 18000 --invulnerable"
  "3 18000 --invulnerable"
  "4 18000 --invulnerable"
  "5 18000 --invulnerable"
  "6 18000 --invulnerable"
  "7 18000"
  "8 18000"
  "9 18000"
  "10 18000"
)

pids=()
for run in "${runs[@]}"; do
  read -r seed frames extra <<<"$run"
  args=(--headless --autopilot --seed "$seed" --frames "$frames" --no-save --services offline
        --state-trace $extra)
  "$native" "${args[@]}" --record "$work/native-$seed.replay" >"$work/native-$seed" \
    2>"$work/native-$seed.err" & pids+=($!)
  node "$runner" "${args[@]}" --record "$work/node-$seed.replay" >"$work/node-$seed" \
    2>"$work/node-$seed.err" & pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
if [ "$failed" = 1 ]; then
  echo "crossbuild: a run failed:" >&2
  tail -n 5 "$work"/*.err >&2
  exit 1
fi

# What the two builds report alike: the state lines and the autopilot's result (the heap's size
# is the C library's own business).
comparable() { grep -E '^(second |autopilot: score )' "$1" || true; }

status=0
for run in "${runs[@]}"; do
  read -r seed frames extra <<<"$run"
  comparable "$work/native-$seed" >"$work/a"
  comparable "$work/node-$seed" >"$work/b"
  seconds=$(grep -c '^second ' "$work/a" || true)
  if [ "$seconds" -lt 30 ]; then
    echo "crossbuild: seed $seed: only $seconds seconds of state from the desktop build" >&2
    status=1
    continue
  fi
  if ! cmp -s "$work/a" "$work/b"; then
    line=$( (cmp "$work/a" "$work/b" 2>/dev/null || true) | sed -n 's/.* line \([0-9]*\).*/\1/p')
    echo "crossbuild: seed $seed: the builds part at line ${line:-?} (is $runner built from these sources? scripts/web --test):" >&2
    # The fields that differ, side by side.
    paste -d '\n' <(sed -n "${line:-1}p" "$work/a") <(sed -n "${line:-1}p" "$work/b") |
      awk 'NR == 1 { n = split($0, a, " ") } NR == 2 { split($0, b, " ");
             printf "  %s", a[1] " " a[2]; for (k = 3; k <= n; ++k) if (a[k] != b[k])
               printf "  desktop %s, node %s", a[k], b[k]; print "" }' >&2
    status=1
    continue
  fi
  echo "crossbuild: seed $seed: $seconds seconds agree ($(tail -n 1 "$work/a"))"
done
# Each build's replays verify on the other (--verify: one JSON line, "valid" with the state hash
# of every second matched), and the two builds write the very same bytes for the same run.
pids=()
for run in "${runs[@]}"; do
  read -r seed frames extra <<<"$run"
  node "$runner" --headless --verify "$work/native-$seed.replay" >"$work/verify-native-$seed" \
    2>&1 & pids+=($!)
  "$native" --headless --verify "$work/node-$seed.replay" >"$work/verify-node-$seed" 2>&1 & pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
for run in "${runs[@]}"; do
  read -r seed frames extra <<<"$run"
  if ! cmp -s "$work/native-$seed.replay" "$work/node-$seed.replay"; then
    echo "crossbuild: seed $seed: the two builds wrote different replays" >&2
    status=1
  fi
  for made in native node; do
    other=$([ "$made" = native ] && echo node || echo desktop)
    if ! grep -q '"verdict":"valid"' "$work/verify-$made-$seed"; then
      echo "crossbuild: seed $seed: the $made build's replay does not verify on the $other build:" \
        "$(head -c 400 "$work/verify-$made-$seed")" >&2
      status=1
    fi
  done
  [ "$status" = 0 ] && echo "crossbuild: seed $seed: replays the same bytes, each verified by the other build"
done

# A comparison that cannot tell runs apart proves nothing: two seeds must differ.
comparable "$work/native-1" >"$work/a"
comparable "$work/native-2" >"$work/b"
if cmp -s "$work/a" "$work/b"; then
  echo "crossbuild: seeds 1 and 2 gave the same trace: the trace sees nothing" >&2
  status=1
fi
exit $status
