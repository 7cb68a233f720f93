#!/usr/bin/env bash
# Rollway against two open-source peers, Extreme Tux Racer and Neverball (Debian's
# extremetuxracer and neverball), measured the same way: one Xvfb screen of the window's size,
# every game pinned to the same cores, dummy audio, a scratch home each launch, rounds
# interleaved. A preloaded watch (bench/peers/swapwatch.c) notes every buffer swap with the
# process's CPU time and finds the first frame that is not black, whatever the game swaps with.
#
# For each game: exec -> first non-black frame; exec -> interactive menu; peak RSS; CPU per
# shown frame (all threads, the GL driver's included) and frames a second, in the menu and in a
# run; min / median / max over the rounds, then the ratios of the medians.
#
# The interactive menu: Rollway's first frame of its game scene (its own --stats line); ETR's
# second frame (its first is the splash it draws before loading); Neverball's first (it opens on
# its main menu), each checked on screenshots.
#
# Usage: bench/peers.sh [rounds] [rollway binary[=label] ...]   (default: 3 rounds,
#        build/release/rollway). Several Rollway builds are measured side by side.
#        CORES (default 4-7), XDISPLAY (default 93), SIZE (default 540x960), PEERS (default
#        "etr neverball"; empty to compare Rollway builds alone).
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
shift || true
[ $# -gt 0 ] || set -- build/release/rollway
cores=${CORES:-4-7}
size=${SIZE:-540x960}
width=${size%x*}
height=${size#*x}
etr=/usr/games/etr
neverball=/usr/games/neverball

if [ -n "${PEERS-etr neverball}" ] && { [ ! -x $etr ] || [ ! -x $neverball ]; }; then
  if [ "$(id -u)" = 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y extremetuxracer neverball >/dev/null
  else
    echo "peers.sh: needs the peers: sudo apt-get install extremetuxracer neverball" >&2
    exit 2
  fi
fi
for tool in Xvfb xdotool cc taskset; do
  command -v $tool >/dev/null || { echo "peers.sh: needs $tool (scripts/setup bench)" >&2; exit 2; }
done

work=$(mktemp -d)
export DISPLAY=:${XDISPLAY:-93} SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
Xvfb "$DISPLAY" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; rm -rf "$work"' EXIT
cc -O2 -shared -fPIC -o "$work/swapwatch.so" bench/peers/swapwatch.c -ldl
sleep 1

# A scratch home for a game, with its settings for the window's size.
fresh_home() {  # game -> prints the home
  local home
  home=$(mktemp -d "$work/home.XXXX")
  case $1 in
    etr)
      mkdir -p "$home/.etr"
      # Resolution 0 is the screen's own; windowed, so it is the window's.
      printf '[fullscreen] 0\n[res_type] 0\n' >"$home/.etr/options.txt"
      ;;
    neverball)
      mkdir -p "$home/.neverball"
      printf 'fullscreen 0\nwidth %s\nheight %s\nplayer bench\n' "$width" "$height" \
        >"$home/.neverball/neverballrc"
      ;;
    *)
      # A returning player: the menu, not the first-run intro.
      mkdir -p "$home/data"
      printf 'pref set IsGameNew int 1\nframes 1\n' |
        "$1" --headless --data-dir "$home/data" --script - >/dev/null
      rm -f "$home/data/rollway.lock"
      ;;
  esac
  echo "$home"
}

# Launches a game under the watch; waits `seconds`, sending the keys of `keys` (a list of
# "at-seconds key") on the way; notes its peak RSS and ends it. Leaves the swap log in $log.
launch() {  # seconds keys home log command...
  local seconds=$1 keys=$2 home=$3 log=$4
  shift 4
  xdotool mousemove 0 0 2>/dev/null || true
  local t0
  t0=$(date +%s%N)
  HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    SWAPWATCH_OUT="$log" SWAPWATCH_T0="$t0" LD_PRELOAD="$work/swapwatch.so" \
    taskset -c "$cores" "$@" >"$log.out" 2>&1 &
  local pid=$! waited=0
  for key in $keys; do
    local at=${key%%:*} name=${key#*:}
    sleep "$(awk -v a="$at" -v w="$waited" 'BEGIN {print a - w}')"
    waited=$at
    xdotool key "$name" 2>/dev/null || true
  done
  sleep "$(awk -v a="$seconds" -v w="$waited" 'BEGIN {print a - w}')"
  awk '/VmHWM/ {print $2 / 1024}' "/proc/$pid/status" >"$log.rss" 2>/dev/null || echo 0 >"$log.rss"
  kill -INT $pid 2>/dev/null || true
  sleep 0.5
  kill $pid 2>/dev/null || true
  wait $pid 2>/dev/null || true
}

# CPU ms per shown frame and frames a second between two times (seconds) of a swap log.
per_frame() {  # log from to
  awk -v a="$2" -v b="$3" '$1 == "swap" && $3 >= a * 1e9 && $3 <= b * 1e9 {
      if (!n) { f0 = $2; t0 = $3; c0 = $4 } n++; f1 = $2; t1 = $3; c1 = $4 }
    END { if (n < 2) print "- -"; else printf "%.1f %.1f\n", (c1 - c0) / (f1 - f0) / 1e6,
      (f1 - f0) / ((t1 - t0) / 1e9) }' "$1"
}
nth_swap_ms() { awk -v k="$2" '$1 == "swap" && $2 == k {printf "%.0f\n", $3 / 1e6; exit}' "$1"; }
light_ms() { awk '$1 == "light" {printf "%.0f\n", $2 / 1e6; exit}' "$1"; }

declare -A values
note() { values[$1,$2]+="$3 "; }  # game measure value

# The Rollway builds to compare, then the two peers.
read -r -a peers <<<"${PEERS-etr neverball}"
games=("$@" "${peers[@]}")

for ((round = 1; round <= rounds; round++)); do
  for game in "${games[@]}"; do
    log="$work/$round.$RANDOM"
    case $game in
      etr)
        launch 8 "" "$(fresh_home etr)" "$log.menu" $etr
        menu=$(nth_swap_ms "$log.menu" 2)
        # Enter, an event, its cup, Race!: the race is on by 9 s.
        launch 16 "3:Return 4.5:Return 6:Return 7.5:Return" "$(fresh_home etr)" "$log.run" $etr
        run=$(per_frame "$log.run" 11 15)
        ;;
      neverball)
        launch 8 "" "$(fresh_home neverball)" "$log.menu" $neverball
        menu=$(nth_swap_ms "$log.menu" 1)
        run="- -"  # its level screens are laid out for landscape: level 1 is off a tall window
        echo 0 >"$log.run.rss"
        ;;
      *)
        binary=${game%%=*}
        # Ended by SIGINT, which SDL turns into a quit: the --stats lines are printed.
        home=$(fresh_home "$binary")
        launch 8 "" "$home" "$log.menu" "$binary" --data-dir "$home/data" --stats \
          --window "$size"
        menu=$(awk '/scene 1 first shown/ {printf "%.0f\n", $5}' "$log.menu.out")
        home=$(fresh_home "$binary")
        launch 10 "" "$home" "$log.run" "$binary" --data-dir "$home/data" --scene 1 \
          --autopilot --invulnerable --window "$size"
        run=$(per_frame "$log.run" 4 9)
        ;;
    esac
    note "$game" first "$(light_ms "$log.menu")"
    note "$game" menu "${menu:--}"
    read -r cpu fps <<<"$(per_frame "$log.menu" 3 7)"
    note "$game" menuCpu "$cpu"
    note "$game" menuFps "$fps"
    read -r cpu fps <<<"$run"
    note "$game" runCpu "$cpu"
    note "$game" runFps "$fps"
    note "$game" rss "$(awk 'NR == FNR {a = $1; next} {print ($1 > a ? $1 : a)}' \
      "$log.menu.rss" "$log.run.rss" | awk '{printf "%.0f", $1}')"
  done
done

stats() { tr ' ' '\n' | grep -v '^-*$' | sort -g |
  awk '{a[NR] = $1} END {if (!NR) print "-"; else printf "%s / %s / %s", a[1], a[int((NR + 1) / 2)], a[NR]}'; }
median() { tr ' ' '\n' | grep -v '^-*$' | sort -g | awk '{a[NR] = $1} END {if (NR) print a[int((NR + 1) / 2)]}'; }

echo "min / median / max over $rounds rounds, $size, cores $cores"
printf '%-28s %-20s %-22s %-16s %-20s %-16s %-20s %-16s\n' game "first frame ms" \
  "interactive menu ms" "peak RSS MiB" "menu CPU ms/frame" "menu fps" "run CPU ms/frame" "run fps"
for game in "${games[@]}"; do
  label=${game#*=}
  [ "$label" = "$game" ] && label=$(basename "$game")
  printf '%-28s' "$label"
  for m in first menu rss menuCpu menuFps runCpu runFps; do
    printf ' %-20s' "$(stats <<<"${values[$game,$m]}")"
  done
  echo
done
rw=$1
for peer in "${peers[@]}"; do
  printf 'ratios %s / %s:' "$(basename "${rw%%=*}")" $peer
  for m in first menu rss menuCpu runCpu; do
    a=$(median <<<"${values[$rw,$m]}")
    b=$(median <<<"${values[$peer,$m]}")
    printf ' %s %s' $m "$(awk -v a="$a" -v b="$b" 'BEGIN {if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b}')"
  done
  echo
done
