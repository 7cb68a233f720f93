#!/bin/sh
# Replays recorded by each build verify on every other: the release, debug and asan binaries
# given (missing ones are named and skipped; at least two must be there) each record an autopilot
# run and a player's run, and each verifies all of them with the same score, coins and seconds.
# usage: cross-build.sh SCRIPT BINARY...
set -u
script=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
builds=""
for bin in "$@"; do
    if [ -x "$bin" ]; then
        real=$(readlink -f "$bin")
        case " $builds " in *" $real "*) continue ;; esac
        builds="$builds $real"
    else
        echo "cross-build: no $bin, skipped (build its preset to include it)"
    fi
done
set -- $builds
if [ $# -lt 2 ]; then
    # Skipped (ctest's SKIP_RETURN_CODE), not failed: scripts/test builds the others first.
    echo "cross-build: fewer than two builds to compare" >&2
    exit 77
fi
export ASAN_OPTIONS=detect_leaks=0
n=0
for bin in "$@"; do
    n=$((n + 1))
    "$bin" --headless --no-save --autopilot --seed 21 --record "$work/$n-autopilot.rwr" >/dev/null 2>&1 ||
        { echo "cross-build: $bin could not record its autopilot run" >&2; exit 1; }
    "$bin" --headless --no-save --seed 22 --ads instant --script "$script" \
        --record "$work/$n-player.rwr" >/dev/null 2>&1 ||
        { echo "cross-build: $bin could not record its player's run" >&2; exit 1; }
done
status=0
for file in "$work"/*.rwr; do
    first=""
    for bin in "$@"; do
        line=$("$bin" --headless --verify "$file" 2>/dev/null)
        case $line in
            '{"verdict":"valid"'*) ;;
            *) echo "cross-build: $bin on $(basename "$file"): $line" >&2; status=1 ;;
        esac
        if [ -z "$first" ]; then
            first=$line
        elif [ "$line" != "$first" ]; then
            echo "cross-build: $bin disagrees on $(basename "$file"): $line vs $first" >&2
            status=1
        fi
    done
done
[ $status -eq 0 ] && echo "cross-build: $(ls "$work"/*.rwr | wc -l) replays verified alike by $# builds"
exit $status
