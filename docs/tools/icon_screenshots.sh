#!/usr/bin/env bash
# Takes the pictures of the scheduler on a desktop for docs/images, with the real program on a
# throw-away X display (Xvfb) under a window manager:
#   icon-desktop.png             the clock icon in its corner (openbox)
#   icon-menu.png                its window menu, opened with the Menu key
#   due-message.png              a due message in the middle of the screen, the icon in its corner
#   dialog-caption-openbox.png   a dialog's caption under openbox, which draws minimise and
#                                maximise buttons on every window
#   dialog-caption-icewm.png     the same under IceWM, which follows the window's hints: a caption
#                                and a close box only
#   task-list.png                the task list of "Wechseln zu..." (Ctrl+Esc) under openbox, over
#                                two other programs' windows
#   tray-icewm.png               the clock in the tray of IceWM's task bar ("Uhr im Infobereich")
#   tray-menu-icewm.png          its window menu there, opened with a right click
# Needs xvfb, openbox, icewm, xterm, xdotool, wmctrl, x11-utils and imagemagick
# (scripts/setup.sh test); uses a throw-away home directory.
# Usage: docs/tools/icon_screenshots.sh [build directory, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
program=$root/$build/scheduler/shell/klockwrd
out=$root/docs/images

if [ -z "${KLW_SCREENSHOT_WM:-}" ]; then
    for wm in openbox icewm; do
        KLW_SCREENSHOT_WM=$wm "$root/scripts/with_window_manager.sh" --size 640x480 --wm "$wm" \
            "$0" "$build"
    done
    exit 0
fi

home=$(mktemp -d)
klockwrd_pid=
others=()
trap 'for pid in $klockwrd_pid "${others[@]}"; do kill "$pid" 2>/dev/null; done; rm -rf "$home"' EXIT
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

# A settings file keeps the about box of a first start away.
mkdir -p "$XDG_CONFIG_HOME/klockwarden" "$XDG_DATA_HOME/klockwarden"
printf '[Allgemeines]\r\nProtokoll=Nein\r\n' >"$XDG_CONFIG_HOME/klockwarden/KLOCKWRD.INI"

u16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $(($1 >> 8 & 255)))"; }
text81() { printf '%s' "$1"; head -c $((81 - ${#1})) /dev/zero; }
moment() { u16 2000; for v in "$@"; do u16 "$v"; done; u16 0; }

if [ "$KLW_SCREENSHOT_WM" = openbox ]; then
    # The list file holds one message entry that was due a minute ago and catches up its last
    # run ("letzte"): the first tick shows it. Layout: the list's header, then one record.
    read -r day month year hour minute < <(date -d '-1 minute' '+%-d %-m %Y %-H %-M')
    {
        u16 1001; u16 1; u16 20; u16 5
        u16 1000
        text81 "Sicherung"
        text81 "$(printf 'Zeit f\xfcr die Sicherung!')"
        printf '\x01\x01\x01\x01\x01\x01\x01\x00\x01\x00\x01\x00\x00'  # every day, "letzte", message
        u16 1; u16 0  # once
        moment "$day" "$month" "$year" "$hour" "$minute"
        moment 0 0 0 0 0
        moment "$day" "$month" "$year" "$hour" "$minute"
    } >"$XDG_DATA_HOME/klockwarden/KLOCKWRD.DAT"
fi

"$program" >/dev/null 2>&1 &
klockwrd_pid=$!
icon=$(window Klockwarden)
eval "$(xdotool getwindowgeometry --shell "$icon")"
icon_x=$((X + 18))
icon_y=$((Y + 18))

if [ "$KLW_SCREENSHOT_WM" = openbox ]; then
    box=$(window "Klockwarden - Nachricht")
    sleep 0.5
    import -window root "$home/message.png"
    convert "$home/message.png" "$out/due-message.png"
    xdotool windowactivate --sync "$box" key Return
    sleep 0.5
    import -window root "$home/desktop.png"
    convert "$home/desktop.png" -crop 120x80+0+400 -scale 300% "$out/icon-desktop.png"
    # The Menu key opens the window menu at the icon.
    xdotool mousemove "$icon_x" "$icon_y" click 1
    sleep 0.3
    xdotool key Menu
    sleep 0.7
    import -window root "$home/menu.png"
    convert "$home/menu.png" -crop 280x220+0+260 -scale 200% "$out/icon-menu.png"
    xdotool key Escape
fi

# A dialog's caption: the execution list, opened by a double click on the icon.
xdotool mousemove "$icon_x" "$icon_y" click --repeat 2 --delay 80 1
list=$(window "Klockwarden - Ausführungsliste")
sleep 0.5
# The frame the window manager put around it: left, right, top, bottom.
IFS=', ' read -r left right top _ < <(xprop -id "$list" _NET_FRAME_EXTENTS | sed 's/.*= //')
eval "$(xwininfo -id "$list" | awk '/Absolute upper-left X/ { print "x=" $NF }
    /Absolute upper-left Y/ { print "y=" $NF } /Width:/ { print "width=" $NF }')"
import -window root "$home/list.png"
convert "$home/list.png" -crop "$((width + left + right))x$((top + 24))+$((x - left))+$((y - top))" \
    -scale 200% "$out/dialog-caption-$KLW_SCREENSHOT_WM.png"
xdotool windowactivate --sync "$list" key Escape

if [ "$KLW_SCREENSHOT_WM" = openbox ]; then
    # The task list over two other programs' windows, opened with Ctrl+Esc at the icon.
    xterm -geometry 60x10+200+40 -T "Notizen – Büro" >/dev/null 2>&1 &
    others+=($!)
    xterm -geometry 40x8+300+200 -T "Post" >/dev/null 2>&1 &
    others+=($!)
    window "Post" >/dev/null
    xdotool mousemove "$icon_x" "$icon_y" click 1
    sleep 0.3
    xdotool key ctrl+Escape
    tasks=$(window "Task-Liste")
    sleep 0.5
    import -window root "$home/tasks.png"
    convert "$home/tasks.png" -scale 150% "$out/task-list.png"
    xdotool windowactivate --sync "$tasks" key Escape
else
    # The tray form: the program once more, with "Uhr im Infobereich".
    kill "$klockwrd_pid"
    wait "$klockwrd_pid" 2>/dev/null || true
    printf '[Allgemeines]\r\nProtokoll=Nein\r\nInfobereich=Ja\r\n' \
        >"$XDG_CONFIG_HOME/klockwarden/KLOCKWRD.INI"
    "$program" >/dev/null 2>&1 &
    klockwrd_pid=$!
    sleep 3
    import -window root "$home/tray.png"
    convert "$home/tray.png" -crop 200x30+440+450 -scale 300% "$out/tray-icewm.png"
    # The clock's small window in the tray, at +x+y on the screen.
    place=$(xwininfo -root -tree |
        awk '/"Klockwarden": \("klockwrd"/ && / [0-9][0-9]x[0-9][0-9]\+/ { print $NF; exit }')
    IFS=+ read -r _ x y <<<"$place"
    xdotool mousemove $((x + 8)) $((y + 8)) click 3
    sleep 0.7
    import -window root "$home/traymenu.png"
    convert "$home/traymenu.png" -crop 300x280+340+200 -scale 200% "$out/tray-menu-icewm.png"
    xdotool key Escape
fi
