#!/usr/bin/env bash
# Builds the suite and starts the scheduler, Klockwarden.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

if [ ! -x build/scheduler/klockwrd ]; then
    echo "klockwrd is not built yet; the build above made the libraries and tools only." >&2
    exit 1
fi
exec build/scheduler/klockwrd "$@"
