#!/usr/bin/env bash
# Runs a command on a throw-away X display (Xvfb) with a window manager (openbox), as a desktop
# runs programs:   scripts/with_window_manager.sh [--size WIDTHxHEIGHT] command [argument...]
# The command finds DISPLAY set; the display and the window manager end with it. Exits 77 (the
# tests' "skipped") when Xvfb or openbox is not installed.
set -euo pipefail

size=1024x768
if [ "${1:-}" = --size ]; then
    size=$2
    shift 2
fi
for tool in Xvfb openbox xprop; do
    if ! command -v "$tool" >/dev/null; then
        echo "with_window_manager.sh: $tool is not installed" >&2
        exit 77
    fi
done

dir=$(mktemp -d)
xvfb_pid=
wm_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$dir/display" ] && break
    sleep 0.1
done
if [ ! -s "$dir/display" ]; then
    echo "with_window_manager.sh: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$dir/display")"

# No autostart programs: only the window manager.
openbox --startup true >/dev/null 2>&1 &
wm_pid=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
    echo "with_window_manager.sh: openbox did not start" >&2
    exit 1
fi

status=0
"$@" || status=$?
exit "$status"
