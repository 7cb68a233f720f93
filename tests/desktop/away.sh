#!/usr/bin/env bash
# Runs away.py in a virtual X display the size of the game's window.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool is missing (scripts/setup installs them)" >&2
  exit 1
fi
exec xvfb-run -a -s "-screen 0 540x960x24" python3 "$here/away.py" "$@"
