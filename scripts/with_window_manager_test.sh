#!/usr/bin/env bash
# scripts/with_window_manager.sh skips (exits 77, naming the tool) when a program it would start
# is not installed: here on a PATH of stand-ins, on which one program at a time is missing.
set -euo pipefail
script=$(cd "$(dirname "$0")" && pwd)/with_window_manager.sh

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
status=0
# options | the missing program
for run in "|Xvfb" "--wm icewm|icewm" "--wm xfwm4|dbus-daemon" "--session-bus|dbus-run-session"; do
    options=${run%|*}
    missing=${run#*|}
    rm -f "$dir"/*
    for tool in Xvfb openbox icewm xfwm4 xprop dbus-daemon dbus-run-session; do
        [ "$tool" = "$missing" ] || ln -s /bin/true "$dir/$tool"
    done
    result=0
    # shellcheck disable=SC2086  # the options are words
    PATH=$dir /bin/bash "$script" $options /bin/false 2>"$dir/err" || result=$?
    if [ "$result" -ne 77 ] || ! grep -qx "with_window_manager.sh: $missing is not installed" "$dir/err"; then
        echo "FAILED: ${options:-no options} without $missing: exit $result, $(cat "$dir/err")" >&2
        status=1
    fi
done
exit "$status"
