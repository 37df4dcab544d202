#!/usr/bin/env bash
# Builds the suite and starts the scheduler, Klockwarden. Installs only what building and running
# need; the tests come with scripts/test.sh.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLW_BUILD_TESTS=OFF \
    -DKLW_BUILD_BENCHMARKS=OFF
cmake --build build -j "$(nproc)"

if [ ! -x build/scheduler/shell/klockwrd ]; then
    echo "klockwrd was not built (Qt 6 missing?)." >&2
    exit 1
fi
exec build/scheduler/shell/klockwrd "$@"
