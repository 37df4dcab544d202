#!/usr/bin/env bash
# Takes the pictures of docs/images/icon-*.png: the clock icon on an empty X desktop (Xvfb) and
# its open window menu. Needs xvfb, xdotool and imagemagick; uses a throw-away home directory.
# Usage: docs/tools/icon_screenshots.sh [build directory, default build]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
program=$root/${1:-build}/scheduler/shell/klockwrd
out=$root/docs/images
home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$home"' EXIT

export DISPLAY=:97
Xvfb "$DISPLAY" -screen 0 480x320x24 >/dev/null 2>&1 &
sleep 1
# A settings file keeps the about box of a first start away.
mkdir -p "$home/.config/klockwarden"
printf '[Allgemeines]\r\nProtokoll=Nein\r\n' >"$home/.config/klockwarden/KLOCKWRD.INI"
HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home "$program" >/dev/null 2>&1 &
sleep 3
import -window root "$home/desktop.png"
convert "$home/desktop.png" -crop 120x80+0+240 -scale 300% "$out/icon-desktop.png"
xdotool mousemove 26 294 click 3
sleep 1
import -window root "$home/menu.png"
convert "$home/menu.png" -crop 280x180+0+140 -scale 200% "$out/icon-menu.png"
