#!/usr/bin/env bash
# Usage: run-fuzzers.sh BUILD_DIR SECONDS
#
# Runs every fuzz_* program found in BUILD_DIR for SECONDS each. A target
# fuzz_<name> starts from a scratch copy of corpus/<name>/ (the committed seeds
# stay as they are) and uses <name>.dict when there is one. Fails when any
# target crashes, leaks, hangs or is missing its seeds; what made it fail is
# kept in BUILD_DIR/fuzz-artifacts/<name>/.
set -euo pipefail

if [[ $# -ne 2 || ! $2 =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 BUILD_DIR SECONDS" >&2
    exit 2
fi
build_dir=$(cd "$1" && pwd)
seconds=$2
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# One input taking this long is a hang, not a slow machine.
readonly kInputTimeoutSeconds=30

mapfile -t targets < <(find "$build_dir" -type f -executable -name 'fuzz_*' ! -name '*.*' | sort)
if [[ ${#targets[@]} -eq 0 ]]; then
    echo "no fuzz_* programs in $build_dir; configure with -DBUILD_FUZZERS=ON and build" >&2
    exit 1
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failed=()
for target in "${targets[@]}"; do
    program=$(basename "$target")
    name=${program#fuzz_}
    seeds="$here/corpus/$name"
    if [[ ! -d $seeds ]]; then
        echo "$program: no seed corpus in $seeds" >&2
        failed+=("$program")
        continue
    fi
    corpus="$scratch/$name"
    cp -R "$seeds" "$corpus"
    artifacts="$build_dir/fuzz-artifacts/$name"
    mkdir -p "$artifacts"
    options=(-max_total_time="$seconds" -timeout="$kInputTimeoutSeconds"
             -artifact_prefix="$artifacts/" -print_final_stats=1)
    if [[ -f "$here/$name.dict" ]]; then
        options+=(-dict="$here/$name.dict")
    fi
    echo "== $program for ${seconds}s from $(find "$seeds" -type f | wc -l) seeds"
    if "$target" "${options[@]}" "$corpus"; then
        echo "== $program: no failure"
    else
        echo "== $program FAILED; reproducer in $artifacts/" >&2
        failed+=("$program")
    fi
done

if [[ ${#failed[@]} -gt 0 ]]; then
    echo "fuzzing failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzzing passed: ${#targets[@]} target(s), ${seconds}s each"
