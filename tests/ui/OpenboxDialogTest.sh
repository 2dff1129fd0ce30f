#!/usr/bin/env bash
# The browse dialogs on a real X server under openbox, worked with the keyboard and the mouse
# as a user works them: a name of no file typed and Enter (the dialog stays), a folder typed,
# Alt+Left and Alt+Right, a file typed; in the save dialog a folder clicked and 開く, a new
# name typed; then 変換開始, whose output shows that the names chosen were the ones meant.
#
#   OpenboxDialogTest.sh KALVENTO
#
# Exits 77 (skipped) only where no X server can be started.
set -uo pipefail
program=$(realpath "$1")
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for tool in Xvfb openbox xdotool xwininfo; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: $tool is not installed (tools/packages.sh installs it)"
        exit 77
    fi
done

work=$(mktemp -d)
pids=()
cleanup() {
    ((${#pids[@]} > 0)) && kill "${pids[@]}" 2>/dev/null
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

wait_until() {
    local _
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

mkdir -p "$work/files/sub" "$work/home"
printf 'memo\n' >"$work/files/memo.txt"
printf 'x\ny\n' >"$work/files/sub/inner.txt"

Xvfb -displayfd 3 -screen 0 1024x640x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
if ! wait_until test -s "$work/display"; then
    cat "$work/xvfb.log" >&2
    echo "SKIP: no X server could be started"
    exit 77
fi
export DISPLAY=:$(head -n1 "$work/display")
HOME=$work/home openbox >"$work/openbox.log" 2>&1 &
pids+=($!)
wait_until eval 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q "window id"' ||
    { echo "FAIL: openbox did not start" >&2; exit 1; }

(cd "$work/files" && exec env HOME="$work/home" LC_ALL=C.UTF-8 "$program") >"$work/kalvento.log" 2>&1 &
pids+=($!)
main=
wait_until eval 'main=$(xdotool search --onlyvisible --name "^KALVENTO$" | head -n1); [ -n "$main" ]' ||
    { echo "FAIL: the window did not come up" >&2; cat "$work/kalvento.log" >&2; exit 1; }

# The one window of the program besides the main one that is as large as the dialog.
dialog=
find_dialog() {
    local id
    dialog=
    for id in $(xdotool search --onlyvisible --name . 2>/dev/null); do
        [ "$id" = "$main" ] && continue
        if xwininfo -id "$id" 2>/dev/null | grep -q 'Width: 640'; then
            dialog=$id
            return 0
        fi
    done
    return 1
}
dialog_gone() { ! find_dialog; }
# A click at a place in the dialog, from its top left corner: the list's first row, 開く.
click_in_dialog() {
    xdotool mousemove --window "$dialog" "$1" "$2" click "${3:-1}"
}
first_row=(169 68)
accept_button=(584 366)

# The input dialog, from 参照 (the focus is there at start).
xdotool windowactivate --sync "$main" key space
wait_until find_dialog || { echo "FAIL: the input dialog did not open" >&2; exit 1; }
sleep 0.5
xdotool type --delay 30 'memo.tx'
xdotool key Escape  # the completion's list of names
sleep 0.3
xdotool key Return
sleep 1
find_dialog || fail "a name of no file closed the input dialog"
xdotool key ctrl+a BackSpace
xdotool type --delay 30 'sub'
xdotool key Return  # into the folder typed
sleep 0.5
xdotool key alt+Left
sleep 0.5
xdotool key alt+Right
sleep 0.5
xdotool type --delay 30 'inner.txt'
xdotool key Return
wait_until dialog_gone || fail "the input dialog stayed after a file was typed"

# The output dialog: 参照 beside 変換後, the folder clicked and 開く, a new name.
xdotool windowactivate --sync "$main" key Tab space
wait_until find_dialog || { echo "FAIL: the output dialog did not open" >&2; exit 1; }
sleep 0.5
click_in_dialog "${first_row[@]}"
sleep 0.3
click_in_dialog "${accept_button[@]}"
sleep 0.5
find_dialog || fail "開く on a folder closed the output dialog"
xdotool type --delay 30 'out.txt'
xdotool key Return
wait_until dialog_gone || fail "the output dialog stayed after a new name was typed"

# 変換開始, two tabs on, and the box that tells the run ended.
xdotool windowactivate --sync "$main" key Tab Tab space
wait_until test -s "$work/files/sub/out.txt" || fail "no output was written"
sleep 1
xdotool key Return
if [ "$(od -An -c "$work/files/sub/out.txt" 2>/dev/null | tr -s ' ')" != " x \r \n y \r \n" ]; then
    fail "the output is not sub/inner.txt converted: $(od -An -c "$work/files/sub/out.txt" 2>&1)"
fi
[ -e "$work/files/out.txt" ] && fail "the output went to the folder the dialog left"
exit $((failures > 0))
