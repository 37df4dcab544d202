#!/usr/bin/env bash
# Takes the pictures of the tray form and the task list for docs/images, with the real program
# on a throw-away X display (Xvfb) under a window manager:
#   tray-icewm.png        the clock in the tray of IceWM's task bar ("Uhr im Infobereich")
#   tray-menu-icewm.png   its window menu there, opened with a right click
#   task-list.png         the task list of "Wechseln zu..." (Ctrl+Esc) under openbox, over two
#                         other programs' windows
# Needs xvfb, openbox, icewm, xterm, xdotool, wmctrl, x11-utils and imagemagick; uses a
# throw-away home directory.
# Usage: docs/tools/tray_screenshots.sh [build directory, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
program=$root/$build/scheduler/shell/klockwrd
out=$root/docs/images

if [ -z "${KLW_SCREENSHOT_WM:-}" ]; then
    for wm in icewm openbox; do
        KLW_SCREENSHOT_WM=$wm "$root/scripts/with_window_manager.sh" --size 640x480 --wm "$wm" \
            "$0" "$build"
    done
    exit 0
fi

home=$(mktemp -d)
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$home"' EXIT
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share
export XDG_RUNTIME_DIR=$home

# Waits until a window of that exact title is shown and prints its id.
window() {
    for _ in $(seq 100); do
        id=$(wmctrl -l | awk -v title="$1" '{ t = $0; sub(/^[^ ]+ +[^ ]+ +[^ ]+ +/, "", t) }
            t == title { print $1; exit }')
        if [ -n "$id" ]; then
            echo "$id"
            return
        fi
        sleep 0.1
    done
    echo "no window \"$1\"" >&2
    exit 1
}

mkdir -p "$XDG_CONFIG_HOME/klockwarden"
if [ "$KLW_SCREENSHOT_WM" = icewm ]; then
    printf '[Allgemeines]\r\nProtokoll=Nein\r\nInfobereich=Ja\r\n' \
        >"$XDG_CONFIG_HOME/klockwarden/KLOCKWRD.INI"
    "$program" >/dev/null 2>&1 &
    pids+=($!)
    sleep 3
    import -window root "$home/tray.png"
    convert "$home/tray.png" -crop 200x30+440+450 -scale 300% "$out/tray-icewm.png"
    # The clock's small window in the tray, at +x+y on the screen.
    place=$(xwininfo -root -tree |
        awk '/"Klockwarden": \("klockwrd"/ && / [0-9][0-9]x[0-9][0-9]\+/ { print $NF; exit }')
    IFS=+ read -r _ x y <<<"$place"
    xdotool mousemove $((x + 8)) $((y + 8)) click 3
    sleep 0.7
    import -window root "$home/menu.png"
    convert "$home/menu.png" -crop 300x280+340+200 -scale 200% "$out/tray-menu-icewm.png"
    xdotool key Escape
else
    printf '[Allgemeines]\r\nProtokoll=Nein\r\n' >"$XDG_CONFIG_HOME/klockwarden/KLOCKWRD.INI"
    xterm -geometry 60x10+200+40 -T "Notizen – Büro" >/dev/null 2>&1 &
    pids+=($!)
    xterm -geometry 40x8+300+200 -T "Post" >/dev/null 2>&1 &
    pids+=($!)
    window "Post" >/dev/null
    "$program" >/dev/null 2>&1 &
    pids+=($!)
    icon=$(window Klockwarden)
    eval "$(xdotool getwindowgeometry --shell "$icon")"
    xdotool mousemove $((X + 18)) $((Y + 18)) click 1
    sleep 0.3
    xdotool key ctrl+Escape
    list=$(window "Task-Liste")
    sleep 0.5
    import -window root "$home/list.png"
    convert "$home/list.png" -scale 150% "$out/task-list.png"
    xdotool windowactivate --sync "$list" key Escape
fi
