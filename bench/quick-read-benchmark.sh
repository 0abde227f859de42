#!/bin/bash
# Builds the simulator and the program in their own build tree and reads a
# random image through the command line on three benches: the original
# adapter firmware, and the stock firmware 0.53 with an instrument that
# repeats its last reply and with one that answers once. Each bench is read
# with --quick and then paced, each read against a simulator of its own on a
# pseudo-terminal with its chunk log; one Markdown table with the date and the
# machine gives every read. The paced reads take about 8.5 minutes each, the
# whole run about half an hour. No test runs this.
#
#   --quick-only (or BENCH_QUICK_ONLY=1) leaves out the paced reads: a minute.
#   BENCH_BUILD_DIR sets the build tree (default: build-bench in the source).
#   BENCH_KEEP_DIR=DIR keeps the images, chunk logs and the program's output there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
quickOnly=${BENCH_QUICK_ONLY:-0}
for arg in "$@"; do
  case "$arg" in
  --quick-only) quickOnly=1 ;;
  *)
    echo "quick-read-benchmark.sh: unknown argument $arg (only --quick-only)" >&2
    exit 2
    ;;
  esac
done
# 115200 baud, a start bit, 8 data bits and a stop bit: 86.8 µs a byte.
byteTimeUs=86.8
# A verified image within these, in seconds.
quickTarget=30
quickTargetStock=15

echo "Building in $build ..." >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  >/dev/null
cmake --build "$build" --target ar488-sim marconi-eeprom >&2

simProgram=$build/sim/ar488-sim
# shellcheck source=bench/sim-on-pty.sh
source "$root/bench/sim-on-pty.sh"

# Busy and all jiffies of every processor, for the share busy during a read.
cpuTicks() {
  awk '/^cpu / { total = 0; for (i = 2; i <= NF; ++i) total += $i; print total - $5 - $6, total }' \
    /proc/stat
}

# The median of the periods between successive "PE" chunks, in ms.
askPeriodMedian() {
  awk '/PE[0-9]/ { if (n++) printf "%.3f\n", $1 - last; last = $1 }' "$1" | sort -n |
    awk '{ v[NR] = $1 } END { print NR ? v[int((NR + 1) / 2)] : "—" }'
}

missed=0
rows=()

# readBench NAME LABEL quick|paced READ-ARGS SIM-ARGS...: one read, one row of
# the table; READ-ARGS are one word of the program's further arguments, or "".
readBench() {
  local name=$1 label=$2 mode=$3
  local readArgs=()
  read -r -a readArgs <<<"$4"
  shift 4
  local dir=$work/$name-$mode
  mkdir "$dir"
  local quickArg=()
  [ "$mode" = quick ] && quickArg=(--quick)
  echo "$label, $mode read ..." >&2
  startSim "$dir" "$@" --image "$work/$name.img"
  local ticksBefore ticksAfter status=0
  ticksBefore=$(cpuTicks)
  TIMEFORMAT='%R %U %S'
  { time "$build/app/marconi-eeprom" read "${quickArg[@]}" "${readArgs[@]}" --port "$device" \
    -o "$dir/read.bin" >"$dir/stdout" 2>"$dir/stderr" || status=$?; } 2>"$dir/time"
  ticksAfter=$(cpuTicks)
  stopSim

  local wall user sys
  read -r wall user sys <"$dir/time"
  local busy
  busy=$(echo "$ticksBefore $ticksAfter" |
    awk '{ printf "%.1f %%", ($4 > $2) ? 100 * ($3 - $1) / ($4 - $2) : 0 }')

  local equal
  equal=$(bytesDiffering "$work/$name.img" "$dir/read.bin")
  case "$equal" in
  0) equal=yes ;;
  "no file") ;;
  *) equal="no: $equal bytes differ" ;;
  esac

  # The whole reads and reads again, as the progress on standard error names them.
  local passes repeated
  if [ "$mode" = quick ]; then
    # A read starts where the name changes or the percentage does not grow.
    local check
    check=$(grep -c '^Checking that the replies' "$dir/stderr" || true)
    passes=$(awk -F ': ' -v check="$check" '
      /^(Quick read|Verifying|Reading again): [0-9]+ % at / {
        percent = $2 + 0
        if ($1 != name || percent <= last) ++reads[$1]
        name = $1
        last = percent
      }
      END {
        printf "%d whole reads, %d reply check, %d reading again",
          reads["Quick read"] + reads["Verifying"], check, reads["Reading again"]
      }' "$dir/stderr")
  else
    passes=$(grep -o -E '^Reading: 100 %, [0-9]+ addresses' "$dir/stderr" | grep -o -E '[0-9]+ addresses' |
      sed 's/^/1 whole read of /' || echo "no end line")
  fi
  repeated=$(grep -o -E '[0-9]+ pass(es)? repeated' "$dir/stderr" | tail -n 1 | cut -d ' ' -f 1 ||
    true)

  local versionLine figures asks catchUps sent received first last
  versionLine=$(sed -n 's/^Adapter: //p' "$dir/stderr" | head -n 1)
  od -An -v -tu1 -w1 "$work/$name.img" >"$dir/values"
  figures=$(awk -v versionBytes="${#versionLine}" -f "$root/bench/chunk-log-figures.awk" \
    "$dir/values" "$dir/chunks.log")
  read -r asks catchUps sent received first last <<<"$figures"
  local period line="—"
  period=$(askPeriodMedian "$dir/chunks.log")
  if [ "$mode" = quick ]; then
    line=$(awk -v s="$sent" -v r="$received" -v f="$first" -v l="$last" -v b="$byteTimeUs" \
      'BEGIN { t = (s + r) * b / 1e6; span = (l - f) / 1000
               if (span <= 0) { print "no asks"; exit }
               printf "%d + %d bytes: %.2f s of %.2f s (%.0f %%)", s, r, t, span, 100 * t / span }')
    local target=$quickTargetStock
    [ "$name" = original ] || [ "$name" = prologix ] && target=$quickTarget
    if [ "$status" -ne 0 ] || [ "$equal" != yes ] ||
      awk -v w="$wall" -v t="$target" 'BEGIN { exit !(w >= t) }'; then
      missed=1
    fi
  elif [ "$status" -ne 0 ] || [ "$equal" != yes ]; then
    missed=1
  fi
  local cpu
  cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f s (%.2f + %.2f)", u + s, u, s }')
  local row="| $label | $mode | $wall s | $cpu | $equal | $passes | ${repeated:-—} / $catchUps"
  rows+=("$row | $asks | $period ms | $line | $busy | $status |")
}

header="Quick read benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"

# Name, label, the program's further arguments, the simulator's arguments. A
# Prologix cannot search the bus: the instrument's address is given.
benches=(
  "original|original firmware, 5 ms latency||--firmware original"
  "repeat|0.53, instrument repeat||--firmware 0.53 --instrument repeat"
  "once|0.53, instrument once||--firmware 0.53 --instrument once"
  "prologix|Prologix GPIB-USB 6.107|--address 6|--firmware prologix"
)
for bench in "${benches[@]}"; do
  IFS='|' read -r name label readArgs simArgs <<<"$bench"
  head -c 2048 /dev/urandom >"$work/$name.img"
  # shellcheck disable=SC2086 # the simulator's arguments are words
  readBench "$name" "$label" quick "$readArgs" $simArgs
  if [ "$quickOnly" != 1 ]; then
    # shellcheck disable=SC2086
    readBench "$name" "$label" paced "$readArgs" $simArgs
  fi
done

echo "$header"
echo "Machine: $(machineDescription);" \
  "marconi-eeprom read against ar488-sim on a pseudo-terminal, a random image per bench"
echo
echo "| Bench | Read | Wall time | CPU, user + system | BIN equal to the image | Reads (standard error) |" \
  "Passes repeated (standard error) / catch-ups (log) | \"PE\" sent (log) | \"PE\" period, median |" \
  "Quick read on the line at 115200 8N1: bytes sent + received, their time of the asks' span |" \
  "Processors busy (everything) | Exit code |"
echo "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"
echo "| *Target* | *quick* | *< $quickTarget s; < $quickTargetStock s through 0.53* | — | *yes* | — | — |" \
  "— | — | — | — | *0* |"
printf '%s\n' "${rows[@]}"
# 2: the table was printed and a read missed a target or gave no image.
[ "$missed" = 0 ] || exit 2
