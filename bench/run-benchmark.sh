#!/bin/bash
# Builds the program in its own build tree, starts ar488-sim on a
# pseudo-terminal with its chunk log, reads the whole EEPROM through the real
# window twice, once with each design of the paced wait (the 1 ms polling of
# before, and the wait woken by events and its deadline), then once through
# the program's command line, and prints the results as one Markdown table
# with the date and the machine. A read takes about nine minutes, the whole
# run about half an hour. No test runs this.
#
#   BENCH_PLATFORM=xvfb (default) runs the window on Xvfb through the xcb
#   platform; BENCH_PLATFORM=offscreen uses Qt's offscreen platform.
#   BENCH_BUILD_DIR sets the build tree (default: build-bench in the source).
#   BENCH_KEEP_LOG=FILE keeps the simulator's chunk log there.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BENCH_BUILD_DIR:-$root/build-bench}
platform=${BENCH_PLATFORM:-xvfb}
# A USB adapter answers within a few milliseconds.
latencyMs=3

case "$platform" in
xvfb | offscreen) ;;
*)
  echo "run-benchmark.sh: BENCH_PLATFORM is xvfb or offscreen, not $platform" >&2
  exit 2
  ;;
esac
if [ "$platform" = xvfb ] && ! command -v xvfb-run >/dev/null; then
  echo "run-benchmark.sh: xvfb-run is missing (apt-get install xvfb), or use BENCH_PLATFORM=offscreen" >&2
  exit 2
fi

echo "Building in $build ..." >&2
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
  -DBUILD_BENCHMARKS=ON >/dev/null
cmake --build "$build" --target read-benchmark ar488-sim marconi-eeprom >&2

work=$(mktemp -d)
simPid=
cleanup() {
  if [ -n "$simPid" ] && kill -0 "$simPid" 2>/dev/null; then
    kill -TERM "$simPid"
    wait "$simPid" 2>/dev/null || true
  fi
  if [ -n "${BENCH_KEEP_LOG:-}" ] && [ -f "$work/chunks.log" ]; then
    cp "$work/chunks.log" "$BENCH_KEEP_LOG"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"$build/sim/ar488-sim" --latency "$latencyMs" --log "$work/chunks.log" >"$work/sim.out" 2>"$work/sim.err" &
simPid=$!
device=
for _ in $(seq 50); do
  device=$(head -n 1 "$work/sim.out" 2>/dev/null || true)
  [ -n "$device" ] && break
  kill -0 "$simPid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$device" ]; then
  echo "run-benchmark.sh: ar488-sim did not start:" >&2
  cat "$work/sim.err" >&2
  exit 1
fi

qtVersion=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo unknown)
cpuModel=$(grep -m 1 'model name' /proc/cpuinfo | cut -d : -f 2- | sed 's/^ *//')
echo "Read benchmark, $(date -u '+%Y-%m-%d %H:%M UTC')"
echo "Machine: $(nproc) cores, ${cpuModel:-unknown CPU}, Linux $(uname -r), Qt $qtVersion;" \
  "ar488-sim on $device, latency $latencyMs ms"
echo "Reading through the real window twice and the command line once (about half an hour) ..." >&2
echo

benchmark=("$build/bench/read-benchmark" --device "$device" --sim-log "$work/chunks.log"
  --console "$build/app/marconi-eeprom")
status=0
if [ "$platform" = xvfb ]; then
  BENCH_XVFB=1 QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24" "${benchmark[@]}" ||
    status=$?
else
  QT_QPA_PLATFORM=offscreen "${benchmark[@]}" || status=$?
fi
# 2: the table was printed and a target was missed.
exit "$status"
