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
# Seeds: an empty list, a list with two entries and a full one, written by the seed tool.
"$build/scheduler/core/fuzz/list_file_seeds" "$corpus"
# Inputs as long as a full list (16380 entries) and two records more.
max_len=$((8 + 223 * 16382))
"$build/scheduler/core/fuzz/list_file_fuzz" -max_total_time="$seconds" -max_len="$max_len" \
    -timeout=5 -rss_limit_mb=4096 -print_final_stats=1 "$corpus"
