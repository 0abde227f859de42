#!/bin/bash
# Builds the program and starts it on the simulated AR488 adapter with a
# Marconi 2955 behind it, on a pseudo-terminal whose path is already in the
# port box: click Open, Search..., Marconi 2955 ? and Read EEPROM.
# Extra arguments go to the simulator (see build/sim/ar488-sim --help).
set -euo pipefail
cd "$(dirname "$0")"

scripts/ensure-packages.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build --target marconi-eeprom ar488-sim

simOutput=$(mktemp)
build/sim/ar488-sim "$@" >"$simOutput" &
simPid=$!
trap 'kill "$simPid" 2>/dev/null || true; rm -f "$simOutput"' EXIT
# The simulator's first line is the device path of its pseudo-terminal.
for _ in $(seq 50); do
  [ -s "$simOutput" ] && break
  kill -0 "$simPid" 2>/dev/null || { echo "The simulator did not start." >&2; exit 1; }
  sleep 0.1
done
device=$(head -n 1 "$simOutput")
echo "Simulated adapter on $device"
build/app/marconi-eeprom --port "$device"
