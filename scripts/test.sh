#!/usr/bin/env bash
# Builds the suite and runs every test through CTest: once as a normal build and once with
# AddressSanitizer and UndefinedBehaviorSanitizer; the console tools, whose walks read on
# threads, and their libraries once more with ThreadSanitizer. The tests that need a window
# manager run under Xvfb and openbox (scripts/with_window_manager.sh). Last the package's own
# Release build, and the package where dpkg-dev is installed (scripts/package.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test

jobs=${KLW_JOBS:-$(nproc)}  # KLW_JOBS: fewer, on a machine shared with other builds
export QT_QPA_PLATFORM=offscreen

run_suite() {
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DKLW_WARNINGS_AS_ERRORS=ON -DKLW_BUILD_TESTS=ON \
        -DKLW_BUILD_BENCHMARKS=ON "$@"
    cmake --build "$dir" -j "$jobs"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

run_suite build -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    run_suite build-asan -DCMAKE_BUILD_TYPE=Debug -DKLW_SANITIZE=ON
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    run_suite build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKLW_SANITIZE_THREAD=ON \
    -DKLW_BUILD_GUI=OFF -DKLW_BUILD_BENCHMARKS=OFF \
    -DKLW_SUBSYSTEMS="archive;tools/doshost;tools/kaz;tools/fahn"
KLW_JOBS=$jobs bash scripts/package.sh --no-setup
