#!/usr/bin/env bash
# Builds the list file fuzzer with clang and runs it. Usage: run.sh [seconds] (default 300).
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
seconds=${1:-300}
build=$root/build-fuzz-core
corpus=$build/corpus-list-file

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKLW_BUILD_FUZZERS=ON -DKLW_BUILD_GUI=OFF -DKLW_BUILD_TESTS=OFF -DKLW_BUILD_BENCHMARKS=OFF \
    -DKLW_SUBSYSTEMS=scheduler/core >/dev/null
cmake --build "$build" --target list_file_fuzz list_file_seeds
mkdir -p "$corpus"
# Seeds: an empty list and a list with two entries, written by the seed tool.
"$build/scheduler/core/fuzz/list_file_seeds" "$corpus"
"$build/scheduler/core/fuzz/list_file_fuzz" -max_total_time="$seconds" -max_len=4096 \
    -timeout=5 -print_final_stats=1 "$corpus"
