#!/usr/bin/env bash
# The game in a real window under Xvfb: a scripted run plays for 10 s and the game exits cleanly,
# having logged no error (GL errors included).
set -euo pipefail
binary=$1
script=$2
# In the sanitizer build: the window loads the system's GL driver and D-Bus, which leave memory
# that LeakSanitizer cannot pin on anyone once the driver is unloaded; leaks of our own are caught
# by the unit tests, which run without a driver.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is missing (scripts/setup installs it)" >&2
  exit 1
fi
status=0
xvfb-run -a -s "-screen 0 1080x1920x24" "$binary" --no-save --log-level error --script "$script" \
  >"$out/stdout" 2>"$out/stderr" || status=$?
cat "$out/stderr" >&2
if [ "$status" -ne 0 ]; then
  echo "the game exited with $status" >&2
  exit 1
fi
if grep -q '\[error\]' "$out/stderr"; then
  echo "the game logged errors" >&2
  exit 1
fi
grep -q '"isGamePlaying":true' "$out/stdout" || { echo "no running game in the dump" >&2; exit 1; }
echo "smoke run passed"
