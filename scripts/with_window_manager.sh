#!/usr/bin/env bash
# Runs a command on a throw-away X display (Xvfb) with a window manager, as a desktop runs
# programs:
#   scripts/with_window_manager.sh [--size WIDTHxHEIGHT] [--wm openbox|icewm|xfwm4|none]
#                                  [--session-bus] command [argument...]
# The window manager is openbox unless another is named; "none" runs the command on the bare
# display. --session-bus runs the command on a session bus of its own (dbus-run-session), never
# the user's, and tells it so with KLW_TEST_SESSION_BUS=private. The command finds DISPLAY set; the
# display and the window manager end with it. Exits 77 (the tests' "skipped") when Xvfb or the
# window manager is not installed. xfwm4 reads its settings over D-Bus (xfconf): it gets a bus of
# its own, and its settings and caches lie in throw-away directories.
set -euo pipefail

size=1024x768
wm=openbox
session_bus=()
while [ $# -gt 0 ]; do
    case $1 in
        --size) size=$2; shift 2 ;;
        --wm) wm=$2; shift 2 ;;
        --session-bus) session_bus=(env KLW_TEST_SESSION_BUS=private dbus-run-session --); shift ;;
        *) break ;;
    esac
done
case $wm in
    openbox) wm_command=(openbox --startup true) ;;  # no autostart programs: only the manager
    icewm) wm_command=(icewm) ;;
    xfwm4) wm_command=(xfwm4 --compositor=off --sm-client-disable) ;;
    none) wm_command=() ;;
    *) echo "with_window_manager.sh: unknown window manager $wm" >&2; exit 2 ;;
esac
wm_bus=()
[ "$wm" = xfwm4 ] && wm_bus=(dbus-daemon)
needed=(Xvfb "${wm_command[@]:0:1}" xprop "${wm_bus[@]}")
[ ${#session_bus[@]} -gt 0 ] && needed+=(dbus-run-session)
for tool in "${needed[@]}"; do
    if ! command -v "$tool" >/dev/null; then
        echo "with_window_manager.sh: $tool is not installed" >&2
        exit 77
    fi
done

dir=$(mktemp -d)
xvfb_pid=
wm_pid=
bus_pid=
cleanup() {
    [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null
    [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$dir"
}
trap cleanup EXIT

# Xvfb picks a free display itself and writes its number once it takes connections.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$dir/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
    [ -s "$dir/display" ] && break
    sleep 0.1
done
if [ ! -s "$dir/display" ]; then
    echo "with_window_manager.sh: Xvfb did not start" >&2
    exit 1
fi
export DISPLAY=":$(head -n1 "$dir/display")"

wm_env=()
if [ ${#wm_bus[@]} -gt 0 ]; then
    # Settings and caches in throw-away directories, also for the settings service the bus
    # starts; NO_AT_BRIDGE: no accessibility bus for the window manager's own windows.
    mkdir "$dir/config" "$dir/cache"
    wm_env=(XDG_CONFIG_HOME="$dir/config" XDG_CACHE_HOME="$dir/cache" NO_AT_BRIDGE=1)
    # The bus's address and process number.
    env "${wm_env[@]}" dbus-daemon --session --fork --print-address=4 --print-pid=5 \
        4>"$dir/bus" 5>"$dir/bus-pid"
    bus_pid=$(cat "$dir/bus-pid")
    wm_env+=(DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$dir/bus")")
fi
if [ ${#wm_command[@]} -gt 0 ]; then
    env "${wm_env[@]}" "${wm_command[@]}" >/dev/null 2>&1 &
    wm_pid=$!
    for _ in $(seq 300); do
        xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
        sleep 0.1
    done
    if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
        echo "with_window_manager.sh: $wm did not start" >&2
        exit 1
    fi
fi

status=0
"${session_bus[@]}" "$@" || status=$?
exit "$status"
