#!/bin/bash
# Two builds of marconi-eeprom side by side in one run: for each bench, a quick
# read with the old program and then with the new one, each against a fresh
# simulator on a pseudo-terminal serving the same random image. Made to
# compare the fixed one-second wait for a missing reply with the bound learnt
# from reply times; one Markdown table with the date, the machine and the
# commits gives a row per bench. All benches take about half an hour. No test
# runs this.
#
#   bench/reply-bound-benchmark.sh [--only a,b,...] OLD_PROGRAM NEW_PROGRAM
#
# The programs are marconi-eeprom executables, each in the app/ folder of its
# build tree (its commit is read from the tree's CMakeCache.txt).
#   BENCH_SIM sets the simulator (default: sim/ar488-sim in NEW_PROGRAM's tree).
#   BENCH_KEEP_DIR=DIR keeps the images, chunk logs and the programs' output there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
usage="usage: reply-bound-benchmark.sh [--only a,b,...] OLD_PROGRAM NEW_PROGRAM"

# id|what the bench does|the simulator's arguments|the target, as the table says it
benches=(
  "a|clean, original firmware, default latency|--firmware original|exact; new ≤ 1.02 × old"
  "b|1 reply in 29 lost, 1 in 31 garbled, original firmware|--firmware original --latency 5 \
--drop-every 29 --garbage-every 31|exact; new < 30 s"
  "c|every 29th reply 1.2 s late, in order|--firmware original --late-every 29 --late-ms 1200|\
exact; new ≤ old"
  "d|every 29th reply 1.2 s late, overtaken by later ones|--firmware original --late-every 29 \
--late-ms 1200 --late-overtaken|exact, or refused (exit ≠ 0): never a wrong byte with exit 0"
  "e|0.53, instrument repeat, replies after 40 ms|--firmware 0.53 --instrument repeat \
--reply-delay-ms 40|exact; new ≤ 1.05 × old"
  "f|0.53, instrument once, replies after 120 ms|--firmware 0.53 --instrument once \
--reply-delay-ms 120|exact; new ≤ 1.3 × asks × 120 ms"
)
# A read still running after this is stopped (exit code 124), in seconds.
readLimit=1800

only=
programs=()
while [ $# -gt 0 ]; do
  case "$1" in
  --only)
    only=${2:?$usage}
    shift 2
    ;;
  -*)
    echo "$usage" >&2
    exit 2
    ;;
  *)
    programs+=("$1")
    shift
    ;;
  esac
done
if [ ${#programs[@]} -ne 2 ]; then
  echo "$usage" >&2
  exit 2
fi
oldProgram=$(realpath "${programs[0]}")
newProgram=$(realpath "${programs[1]}")
simProgram=${BENCH_SIM:-$(dirname "$newProgram")/../sim/ar488-sim}
for program in "$oldProgram" "$newProgram" "$simProgram"; do
  if [ ! -x "$program" ]; then
    echo "reply-bound-benchmark.sh: $program is no executable" >&2
    exit 2
  fi
done
for id in ${only//,/ }; do
  if ! printf '%s\n' "${benches[@]}" | grep -q "^$id|"; then
    echo "reply-bound-benchmark.sh: no bench $id (a to f)" >&2
    exit 2
  fi
done

# shellcheck source=bench/sim-on-pty.sh
source "$root/bench/sim-on-pty.sh"

# commitOf PROGRAM: the commit its build tree's source stands at.
commitOf() {
  local source
  source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$(dirname "$1")/../CMakeCache.txt" \
    2>/dev/null || true)
  git -C "${source:-/nonexistent}" rev-parse --short HEAD 2>/dev/null || echo unknown
}

# readOnce DIR PROGRAM IMAGE SIM-ARGS...: one quick read; leaves DIR/wall,
# DIR/status, DIR/differing and DIR/asks.
readOnce() {
  local dir=$1 program=$2 image=$3
  shift 3
  mkdir "$dir"
  startSim "$dir" "$@" --image "$image"
  local status=0
  TIMEFORMAT=%R
  { time timeout "$readLimit" "$program" read --quick --address 6 --port "$device" \
    -o "$dir/read.bin" >"$dir/stdout" 2>"$dir/stderr" || status=$?; } 2>"$dir/wall"
  stopSim
  echo "$status" >"$dir/status"
  bytesDiffering "$image" "$dir/read.bin" >"$dir/differing"
  asksSent "$dir/chunks.log" >"$dir/asks"
}

# bytesRight DIR: the bytes of the saved image equal to the simulator's.
bytesRight() {
  local differing
  differing=$(cat "$1/differing")
  if [ "$differing" = "no file" ]; then
    echo "no file"
  else
    echo $((2048 - differing))
  fi
}

# exact DIR: the read ended with 0 and saved the simulator's image.
exact() {
  [ "$(cat "$1/status")" = 0 ] && [ "$(cat "$1/differing")" = 0 ]
}

# targetMet ID OLD-DIR NEW-DIR: whether the new read met the bench's target.
targetMet() {
  local old new asks
  old=$(cat "$2/wall")
  new=$(cat "$3/wall")
  asks=$(cat "$3/asks")
  case "$1" in
  a) exact "$3" && awk -v o="$old" -v n="$new" 'BEGIN { exit !(n <= 1.02 * o) }' ;;
  b) exact "$3" && awk -v n="$new" 'BEGIN { exit !(n < 30) }' ;;
  c) exact "$3" && awk -v o="$old" -v n="$new" 'BEGIN { exit !(n <= o) }' ;;
  d) exact "$3" || [ "$(cat "$3/status")" != 0 ] ;;
  e) exact "$3" && awk -v o="$old" -v n="$new" 'BEGIN { exit !(n <= 1.05 * o) }' ;;
  f) exact "$3" && awk -v a="$asks" -v n="$new" 'BEGIN { exit !(n <= 1.3 * a * 0.120) }' ;;
  esac
}

missed=0
rows=()
for bench in "${benches[@]}"; do
  IFS='|' read -r id label simArgs target <<<"$bench"
  [ -z "$only" ] || [[ ",$only," == *",$id,"* ]] || continue
  head -c 2048 /dev/urandom >"$work/$id.img"
  for which in old new; do
    program=$oldProgram
    [ "$which" = new ] && program=$newProgram
    echo "$id. $label: $which program ..." >&2
    # shellcheck disable=SC2086 # the simulator's arguments are words
    readOnce "$work/$id-$which" "$program" "$work/$id.img" $simArgs
  done
  old=$work/$id-old
  new=$work/$id-new
  met=met
  if ! targetMet "$id" "$old" "$new"; then
    met=missed
    missed=1
  fi
  ratio=$(awk -v o="$(cat "$old/wall")" -v n="$(cat "$new/wall")" \
    'BEGIN { printf "%.3f", (o > 0) ? n / o : 0 }')
  rows+=("| $id | $label | \`$simArgs\` | $(cat "$old/wall") s | $(cat "$new/wall") s | $ratio |\
 $(cat "$old/status") / $(cat "$new/status") | $(bytesRight "$old") / $(bytesRight "$new") |\
 $(cat "$old/asks") / $(cat "$new/asks") | $target | $met |")
done

echo "Reply bound benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Machine: $(machineDescription); old $(commitOf "$oldProgram"), new" \
  "$(commitOf "$newProgram"); marconi-eeprom read --quick against ar488-sim on a" \
  "pseudo-terminal, a random image per bench, old then new"
echo
echo "| Bench | What | Simulator | Old | New | New / old | Exit code, old / new |" \
  "Bytes right of 2048, old / new | \"PE\" asks (log), old / new | Target | New |"
echo "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"
printf '%s\n' "${rows[@]}"
# 2: the table was printed and a new read missed its bench's target.
[ "$missed" = 0 ] || exit 2
