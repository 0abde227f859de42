#!/bin/bash
# Takes the README's screenshots of the real window at each stage of a session:
# the program runs on a virtual X display with a window manager (so the window
# has its title bar), against the simulated adapter on a pseudo-terminal, and
# the buttons are clicked with the mouse where they are on the screen.
#
#   docs/take-screenshots.sh            # writes docs/screenshots/0N-*.png
#
#   SCREENSHOTS_BUILD_DIR sets the build tree (default: build-docs in the source).
#
# A whole read takes about 8.5 minutes (one address every 250 ms), so the
# script runs for about ten. Every process it starts is ended when it exits.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)
outDir="$repo/docs/screenshots"
buildDir=${SCREENSHOTS_BUILD_DIR:-$repo/build-docs}
title="Marconi 2955 Read EEPROM"
# The information message is captioned with the program's file name.
messageTitle="marconi-eeprom"

# How long to wait for each stage before giving up.
startTimeout=20
replyTimeout=20
readTimeout=900
# A minute into the read the progress bar stands at about 12 %.
readingShotDelay=60
# Lets the window paint what a reply changed before it is photographed.
settle=1

say() { echo "take-screenshots: $*"; }
fail() {
  echo "take-screenshots: $*" >&2
  exit 1
}

# --- packages ---------------------------------------------------------------
scripts/ensure-packages.sh xvfb xdotool openbox imagemagick x11-utils fonts-dejavu-core

# --- build ------------------------------------------------------------------
cmake -S . -B "$buildDir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$buildDir" --target marconi-eeprom ar488-sim

# --- processes, ended in reverse order on any exit --------------------------
work=$(mktemp -d)
pids=()
cleanup() {
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs "$@" until it succeeds, once every 0.2 s, for at most $1 seconds.
waitFor() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    [ $SECONDS -lt $deadline ] || fail "gave up waiting for $what"
    sleep 0.2
  done
}

alive() { kill -0 "$1" 2>/dev/null; }
nonEmpty() { [ -s "$1" ]; }
# The simulator's log line for a command the program sent, e.g. "++addr 6".
simReceived() { grep -qF " $1\\r\\n" "$work/sim.log" 2>/dev/null; }

# --- virtual display and window manager -------------------------------------
# Xvfb picks a free display number and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.err" &
pids+=($!)
waitFor "$startTimeout" "the virtual display" nonEmpty "$work/display"
DISPLAY=":$(head -n 1 "$work/display")"
export DISPLAY
say "display $DISPLAY"

openbox >"$work/openbox.out" 2>&1 &
pids+=($!)
wmRunning() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
waitFor "$startTimeout" "the window manager" wmRunning

# --- simulated adapter ------------------------------------------------------
"$buildDir/sim/ar488-sim" --log "$work/sim.log" >"$work/sim.out" 2>&1 &
simPid=$!
pids+=("$simPid")
simStarted() {
  alive "$simPid" || fail "the simulator did not start: $(cat "$work/sim.out")"
  nonEmpty "$work/sim.out"
}
waitFor "$startTimeout" "the simulator" simStarted
device=$(head -n 1 "$work/sim.out")
say "simulated adapter on $device"

# --- the program ------------------------------------------------------------
# A settings folder of its own: Quick read shows unticked, as on a first start,
# and the paced read is the one photographed; the user's choice stays as it is.
XDG_CONFIG_HOME="$work/config" QT_QPA_PLATFORM=xcb "$buildDir/app/marconi-eeprom" --port "$device" \
  >"$work/app.out" 2>&1 &
appPid=$!
pids+=("$appPid")

findWindow() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1; }
windowShown() {
  alive "$appPid" || fail "the program ended: $(cat "$work/app.out")"
  [ -n "$(findWindow "$title")" ]
}
waitFor "$startTimeout" "the window" windowShown
window=$(findWindow "$title")

# Where a window's client area is on the screen. xwininfo, because xdotool's
# getwindowgeometry adds the frame's offset a second time under a reparenting
# window manager.
clientGeometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
    /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x, y, w, h}'
}

# The window's frame on the screen: the client area widened by the frame
# extents that the window manager publishes (left, right, top, bottom).
frameGeometry() {
  local x y w h l r t b
  read -r x y w h < <(clientGeometry "$1")
  read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ,) || true
  echo "$((x - ${l:-0})) $((y - ${t:-0})) $((w + ${l:-0} + ${r:-0})) $((h + ${t:-0} + ${b:-0}))"
}
frameKnown() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }
waitFor "$startTimeout" "the window's frame" frameKnown "$window"

# Photographs the screen cropped to the frames of the given windows.
shoot() {
  local name=$1 id x y w h left=100000 top=100000 right=0 bottom=0
  shift
  # The pointer rests off the window so no button shows as hovered.
  xdotool mousemove --sync 1000 740
  sleep "$settle"
  for id in "$@"; do
    read -r x y w h < <(frameGeometry "$id")
    left=$((x < left ? x : left))
    top=$((y < top ? y : top))
    right=$((x + w > right ? x + w : right))
    bottom=$((y + h > bottom ? y + h : bottom))
  done
  left=$((left < 0 ? 0 : left))
  top=$((top < 0 ? 0 : top))
  mkdir -p "$outDir"
  # No time chunks, so an unchanged picture gives an unchanged file.
  import -window root -crop "$((right - left))x$((bottom - top))+$left+$top" +repage \
    -strip -define png:exclude-chunks=date,time "$outDir/$name.png"
  say "$name.png"
}

# Clicks the middle of a control given by its left, top, width and height in
# the window's client area, as the user would with the mouse.
click() {
  local left=$1 top=$2 width=$3 height=$4 x y w h
  read -r x y w h < <(clientGeometry "$window")
  xdotool mousemove --sync $((x + left + width / 2)) $((y + top + height / 2))
  sleep 0.3
  xdotool click 1
}

# --- 1: start-up, the adapter's port in the port box ------------------------
shoot 01-ports-listed "$window"

# --- 2: Open; the adapter answers and is configured -------------------------
click 343 68 59 25 # btnOpen
waitFor "$replyTimeout" "the adapter's configuration" simReceived "++auto 1"
shoot 02-adapter-found "$window"

# --- 3: Search..., then Marconi 2955 ?; the firmware version shows ----------
click 170 111 75 25 # btnSearchGPIB
waitFor "$replyTimeout" "the device address" simReceived "++addr 6"
sleep "$settle"
click 264 111 138 25 # btnIs2955
waitFor "$replyTimeout" "the firmware query" simReceived "VN"
# The version is the answer to the "++read" after "VN".
versionAsked() { sed -n '/ VN\\r\\n$/,$p' "$work/sim.log" | grep -qF ' ++read\r\n'; }
waitFor "$replyTimeout" "the firmware version" versionAsked
shoot 03-firmware-shown "$window"

# --- 4: Read EEPROM; a minute into the read --------------------------------
click 19 191 107 25 # btnRead
readStart=$SECONDS
waitFor "$replyTimeout" "the first EEPROM read" simReceived "PE61440"
remaining=$((readingShotDelay - (SECONDS - readStart)))
if [ "$remaining" -gt 0 ]; then
  # In the background, so that Ctrl-C ends the script at once.
  sleep "$remaining" &
  wait $!
fi
shoot 04-reading "$window"

# --- 5: the end of the read: the message over the window -------------------
say "waiting for the end of the read (about 8.5 minutes in all)"
messageShown() {
  alive "$appPid" || fail "the program ended during the read: $(cat "$work/app.out")"
  [ -n "$(findWindow "$messageTitle")" ]
}
waitFor "$readTimeout" "the end of the read" messageShown
message=$(findWindow "$messageTitle")
waitFor "$startTimeout" "the message's frame" frameKnown "$message"
say "read took $((SECONDS - readStart)) s"
shoot 05-read-done "$window" "$message"

# --- 6: the message dismissed; the save buttons are enabled -----------------
xdotool windowactivate --sync "$message"
xdotool key Return
messageGone() { [ -z "$(findWindow "$messageTitle")" ]; }
waitFor "$replyTimeout" "the message to close" messageGone
shoot 06-saved-buttons "$window"

say "done: $outDir"
