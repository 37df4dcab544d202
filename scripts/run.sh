#!/usr/bin/env bash
# Builds the suite and starts the scheduler, Klockwarden.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

if [ ! -x build/scheduler/shell/klockwrd ]; then
    echo "klockwrd was not built (Qt 6 missing?)." >&2
    exit 1
fi
exec build/scheduler/shell/klockwrd "$@"
