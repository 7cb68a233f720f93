#!/usr/bin/env bash
# Runs one of the real-window tests (a .py beside this script) in a virtual X display the size of
# the game's window.
# Usage: in-window.sh TEST.py BINARY [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
test=$1
shift
# In the sanitizer build: the window loads the system's GL driver and D-Bus, which leave memory
# that LeakSanitizer cannot pin on anyone; leaks of our own are caught by the unit tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "xvfb-run or xdotool is missing (scripts/setup installs them)" >&2
  exit 1
fi
exec xvfb-run -a -s "-screen 0 540x960x24" python3 "$here/$test" "$@"
