#!/usr/bin/env bash
# The built program on a real X server with a real window manager (Xvfb and
# openbox): the trend from --trend, the sequence window from --sequence and
# the trend opened later with Ctrl+T each land with their whole frame, title
# bar included, on the screen and clear of the panel's frame, as the window
# manager framed them.
#   placement_under_wm.sh WIDTHxHEIGHT ZELTRIK SUPPLY_SIM
# Exits 77 (skipped) where Xvfb, openbox or the X tools are missing.
set -euo pipefail
size=$1 zeltrik=$(realpath "$2") sim=$(realpath "$3")
for tool in Xvfb openbox xprop xwininfo xdotool; do
  command -v "$tool" >/dev/null || { echo "$tool not installed: placement not checked under a window manager"; exit 77; }
done
scratch=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
failed=0
fail() { echo "FAIL ($size): $*" >&2; failed=1; }

Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$scratch/display" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
[ -s "$scratch/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$(cat "$scratch/display")
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || { echo "openbox did not start" >&2; exit 1; }

"$sim" >"$scratch/sim.out" 2>/dev/null &
pids+=($!)
for _ in $(seq 100); do [ -s "$scratch/sim.out" ] && break; sleep 0.1; done
export ZELTRIK_COM2
ZELTRIK_COM2=$(head -n 1 "$scratch/sim.out")
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
printf 'dwell_s,voltage_V,current_A\n60,5,1\n' >"$scratch/steps.csv"

# The window of that exact title.
window_of() {
  local id
  for id in $(xprop -root _NET_CLIENT_LIST 2>/dev/null | sed -n 's/.*# //p' | tr -d ','); do
    [ "$(xprop -id "$id" WM_NAME 2>/dev/null)" = "WM_NAME(STRING) = \"$1\"" ] && { echo "$id"; return; }
  done
}
# "x y width height" of a window's frame as the window manager drew it; empty until it is framed.
frame_of() {
  local extents geometry
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.* = //p' | tr -d ',')
  [ -n "$extents" ] || return 0
  geometry=$(xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
    /^  Width/ {w=$NF} /^  Height/ {h=$NF} END {print x, y, w, h}')
  read -r left right top bottom <<<"$extents"
  read -r x y w h <<<"$geometry"
  echo "$((x - left)) $((y - top)) $((w + left + right)) $((h + top + bottom))"
}
# Both frames, once both windows are framed and have stayed where they are for a moment.
settled_frames() {
  local tool=$1 last="" now="" panel_id tool_id
  for _ in $(seq 100); do
    panel_id=$(window_of "TALVEN Remote Control Tester")
    tool_id=$(window_of "TALVEN Remote Control Tester - $tool")
    now=""
    if [ -n "$panel_id" ] && [ -n "$tool_id" ]; then
      now="$(frame_of "$panel_id")|$(frame_of "$tool_id")"
      [[ $now == *" "*"|"*" "* ]] || now=""
    fi
    [ -n "$now" ] && [ "$now" = "$last" ] && { echo "$now"; return; }
    last=$now
    sleep 0.2
  done
}
check() {
  local what=$1 frames=$2
  read -r sw sh <<<"${size/x/ }"
  if [ -z "$frames" ]; then
    fail "$what: the windows were not both framed"
    return
  fi
  read -r px py pw ph <<<"${frames%|*}"
  read -r tx ty tw th <<<"${frames#*|}"
  for rect in "panel $px $py $pw $ph" "$what $tx $ty $tw $th"; do
    read -r name x y w h <<<"$rect"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$sw" ] && [ $((y + h)) -le "$sh" ] ||
      fail "$what: the $name's frame $x,$y ${w}x$h is not all on the ${size} screen"
  done
  [ $((tx + tw)) -le "$px" ] || [ $((px + pw)) -le "$tx" ] || [ $((ty + th)) -le "$py" ] || [ $((py + ph)) -le "$ty" ] ||
    fail "$what: its frame $tx,$ty ${tw}x$th covers part of the panel's $px,$py ${pw}x$ph"
}
# run WHAT TOOL ARGUMENTS...: the program with those arguments, checked once its tool window is there.
run() {
  local what=$1 tool=$2
  shift 2
  (cd "$scratch" && exec "$zeltrik" "$@") >"$scratch/zeltrik.out" 2>&1 &
  local program=$!
  if [ "$what" = "Ctrl+T" ]; then
    local panel_id=""
    for _ in $(seq 100); do
      panel_id=$(window_of "TALVEN Remote Control Tester")
      [ -n "$panel_id" ] && [ -n "$(frame_of "$panel_id")" ] && break
      sleep 0.1
    done
    xdotool windowactivate --sync "$panel_id" key ctrl+t
  fi
  check "$what" "$(settled_frames "$tool")"
  kill -TERM "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
}

run "--trend" Trend --trend
run "--sequence" Sequence --sequence "$scratch/steps.csv"
run "Ctrl+T" Trend

[ "$failed" -eq 0 ] || cat "$scratch/zeltrik.out" >&2
exit "$failed"
