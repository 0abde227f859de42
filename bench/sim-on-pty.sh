# shellcheck shell=bash disable=SC2154 # simProgram is set by the caller
# Sourced by the benchmark scripts that run marconi-eeprom against ar488-sim on
# a pseudo-terminal. The caller sets simProgram to the simulator to run.
# Sourcing it makes $work, a scratch folder removed on exit (and copied to
# BENCH_KEEP_DIR first when that is set), and stops the simulator on exit.

simPid=

# startSim DIR ARGS...: the simulator on a new pseudo-terminal, logging the
# chunks it receives to DIR/chunks.log; sets device.
startSim() {
  local dir=$1
  shift
  "$simProgram" "$@" --log "$dir/chunks.log" >"$dir/sim.out" 2>"$dir/sim.err" &
  simPid=$!
  device=
  for _ in $(seq 50); do
    device=$(head -n 1 "$dir/sim.out" 2>/dev/null || true)
    [ -n "$device" ] && return
    kill -0 "$simPid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$(basename "$0"): ar488-sim did not start:" >&2
  cat "$dir/sim.err" >&2
  exit 1
}

stopSim() {
  if [ -n "$simPid" ] && kill -0 "$simPid" 2>/dev/null; then
    kill -TERM "$simPid"
    wait "$simPid" 2>/dev/null || true
  fi
  simPid=
}

# bytesDiffering IMAGE FILE: how many bytes of FILE differ from IMAGE, or
# "no file" when the program saved none.
bytesDiffering() {
  if [ ! -f "$2" ]; then
    echo "no file"
  else
    cmp -l "$1" "$2" 2>/dev/null | wc -l
  fi
}

# The "PE" asks in a chunk log.
asksSent() {
  grep -c 'PE[0-9]' "$1" || true
}

# Processors, CPU, kernel and Qt, for the line under a table's heading.
machineDescription() {
  local qtVersion cpuModel
  qtVersion=$(dpkg-query -W -f='${Version}' libqt6core6 2>/dev/null || echo unknown)
  cpuModel=$(grep -m 1 'model name' /proc/cpuinfo | cut -d : -f 2- | sed 's/^ *//')
  echo "$(nproc) cores, ${cpuModel:-unknown CPU}, Linux $(uname -r), Qt $qtVersion"
}

work=$(mktemp -d)
cleanup() {
  stopSim
  if [ -n "${BENCH_KEEP_DIR:-}" ]; then
    mkdir -p "$BENCH_KEEP_DIR"
    cp -r "$work"/. "$BENCH_KEEP_DIR"
  fi
  rm -rf "$work"
}
trap cleanup EXIT
