#!/bin/bash
# Outer sizes and places of the fixed-size windows under a real window manager: starts the
# program on a virtual X screen with openbox, opens the main, rename, chooser, format, size and
# about windows in turn and measures each one's frame with `xwininfo -frame`. Prints one line per
# window (outer size and top-left as found, and as they should be) and exits 1 when any differs.
# Skips (exit 77) when Xvfb, openbox, xwininfo or xdotool is missing.
# Usage: bench/window_frames.sh [PROGRAM]   (default: build/src/app/varnel beside the sources)
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$top/build/src/app/varnel}
for tool in Xvfb openbox xwininfo xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "window_frames: $tool is missing, skipped"
        exit 77
    fi
done
[ -x "$program" ] || { echo "window_frames: no program at $program"; exit 2; }

screenW=1280 screenH=800
display=:$((90 + RANDOM % 100))
work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 ${screenW}x${screenH}x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1
HOME=$work XDG_CACHE_HOME=$work/cache "$program" >/dev/null 2>&1 &
pids+=($!)

failed=0
# measure TITLE WIDTH HEIGHT LEFT TOP: waits for the window and compares its frame.
measure() {
    local title=$1 want="$2x$3+$4+$5" id info got
    id=$(timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" | head -1)
    if [ -z "$id" ]; then
        echo "$title: not shown"
        failed=1
        return
    fi
    sleep 1  # the frame arrives after the first show; give the window time to settle
    # The frame is the window manager's window that holds the program's: the ancestor just
    # below the root window.
    local root parent
    root=$(xwininfo -root | awk '/Window id:/{print $4; exit}')
    while parent=$(xwininfo -tree -id "$id" | awk '/Parent window id:/{print $4; exit}') &&
        [ -n "$parent" ] && [ "$parent" != "$root" ]; do
        id=$parent
    done
    info=$(xwininfo -frame -id "$id")
    got="$(awk '/^  Width:/{w=$2} /^  Height:/{h=$2} /Absolute upper-left X:/{x=$4}
                /Absolute upper-left Y:/{y=$4} END{print w "x" h "+" x "+" y}' <<<"$info")"
    local mark=ok
    [ "$got" = "$want" ] || { mark=WRONG; failed=1; }
    printf '%-34s outer %-18s expected %-18s %s\n' "$title" "$got" "$want" "$mark"
}
# Centred on the whole screen: halves truncated toward zero.
centred() { measure "$1" "$2" "$3" $(((screenW - $2) / 2)) $(((screenH - $3) / 2)); }
click() {  # click WINDOW-ID X Y, in the window's client coordinates
    xdotool mousemove --window "$1" "$2" "$3" click 1
}

# The main window centres on the work area (the whole screen here: openbox keeps no panel).
centred "Varnel图片批量处理工具" 1094 712
main=$(xdotool search --onlyvisible --name "^Varnel图片批量处理工具\$" | head -1)

click "$main" 538 23  # 更名 (R)
centred "更改文件名称" 357 306
xdotool key Escape; sleep 0.5

click "$main" 620 23  # 转换 (C)
centred "选择转换类别" 305 120
chooser=$(xdotool search --onlyvisible --name "^选择转换类别\$" | head -1)
click "$chooser" 50 33  # 转换图片格式
centred "转换图片格式" 357 306
xdotool key Escape; sleep 0.5
click "$main" 620 23  # 转换 (C) again: the chooser closes with the window it opened
chooser=$(xdotool search --sync --onlyvisible --name "^选择转换类别\$" | head -1)
click "$chooser" 180 34  # 转换图片尺寸
centred "转换图片尺寸" 357 306
xdotool key Escape; sleep 0.5

click "$main" 1012 14  # 使用帮助: the help menu opens at the pointer
sleep 1
xdotool mousemove_relative 20 60 click 1  # its third item, 关于..
centred "关于Varnel图片批量处理工具" 402 337
xdotool key Escape

exit $failed
