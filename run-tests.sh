#!/bin/bash
# Installs what is missing, builds, and runs every test: the test suites in a
# normal and in a sanitizer (address, undefined) build, the fuzzers for a
# bounded time, and the install and package checks.
set -euo pipefail
cd "$(dirname "$0")"
export QT_QPA_PLATFORM=offscreen

scripts/ensure-packages.sh

jobs=$(nproc)
fuzzSeconds=${FUZZ_SECONDS:-60}

echo "== sanitizer build"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DENABLE_SANITIZERS=ON \
  -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-asan -j "$jobs"
# Qt's own allocations outlive main; leaks are checked in the normal build's absence of them.
ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs"

echo "== fuzzers (${fuzzSeconds} s each)"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_FUZZERS=ON -DBUILD_TESTING=OFF -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-fuzz -j "$jobs"
tests/fuzz/run-fuzzers.sh build-fuzz "$fuzzSeconds"

echo "== build"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DWARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j "$jobs"

echo "== install and package"
packaging/check-install.sh build

echo "== tests"
ctest --test-dir build --output-on-failure -j "$jobs"
