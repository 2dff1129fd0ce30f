#!/usr/bin/env bash
# The window on a real X server with openbox as its window manager, on two screen sizes: the
# about box's title bar and what it asks the window manager for, its frame centred, Enter and
# Esc on it, and Help > Help from a copy of the program alone in a folder, without its help file.
#
#   OpenboxTest.sh KALVENTO
#
# Exits 77 (skipped) only where no X server can be started.
set -uo pipefail
program=$(realpath "$1")
help_file=$(dirname "$program")/kalvento.txt
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

for tool in Xvfb openbox xdotool xprop xwininfo; do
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

# Tries the condition every 0.1 s for up to 30 s: a loaded machine (the suite runs in parallel)
# can take that long to start an X server and a window manager.
wait_until() {
    local _
    for _ in $(seq 300); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

# The desktop's text viewer, as Help > Help would find it: it notes the file it was given.
mkdir -p "$work/data/applications" "$work/alone" "$work/home"
cat >"$work/viewer" <<EOF
#!/bin/sh
echo "\$1" >"$work/viewer.log"
EOF
chmod +x "$work/viewer"
cat >"$work/data/applications/viewer.desktop" <<EOF
[Desktop Entry]
Type=Application
Name=Viewer
Exec=$work/viewer %f
MimeType=text/plain;
EOF
cp "$program" "$work/alone/kalvento"  # without kalvento.txt beside it

# A title bar and a border, moving alone: what the about box asks for, and what openbox allows.
check_title_bar() {
    local about=$1 when=$2 hints actions size action
    hints=$(xprop -id "$about" _MOTIF_WM_HINTS)
    [[ $hints == *"= 0x3, 0x4, 0xa, 0x0, 0x0" ]] || fail "the about box, $when, asks for $hints"
    actions=$(xprop -id "$about" _NET_WM_ALLOWED_ACTIONS)
    for action in RESIZE MAXIMIZE_HORZ MAXIMIZE_VERT; do
        [[ $actions == *"_NET_WM_ACTION_${action}"* ]] &&
            fail "the about box, $when, may be $action: $actions"
    done
    [[ $actions == *_NET_WM_ACTION_MOVE* ]] || fail "the about box, $when, cannot be moved: $actions"
    size=$(xprop -id "$about" WM_NORMAL_HINTS)
    grep -q "minimum size: 343 by 186" <<<"$size" && grep -q "maximum size: 343 by 186" <<<"$size" ||
        fail "the about box, $when, is not of a fixed 343 by 186: $size"
}

# One screen: an X server of that size, openbox, the program; the checks; everything stopped.
run_screen() {
    local width=$1 height=$2
    local started=${#pids[@]}
    rm -f "$work/display"
    Xvfb -displayfd 3 -screen 0 "${width}x${height}x24" -nolisten tcp 3>"$work/display" \
        >"$work/xvfb.log" 2>&1 &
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
        { fail "openbox did not start on ${width}x$height"; cat "$work/openbox.log" >&2; return; }

    (cd "$work/home" && exec env HOME="$work/home" LC_ALL=C.UTF-8 XDG_DATA_HOME="$work/data" \
        XDG_DATA_DIRS="$work/none" XDG_CONFIG_HOME="$work/none" XDG_CONFIG_DIRS="$work/none" \
        "$work/alone/kalvento") >"$work/kalvento.log" 2>&1 &
    local kalvento=$!
    pids+=($kalvento)
    local main=
    wait_until eval 'main=$(xdotool search --onlyvisible --name "^KALVENTO$" | head -n1); [ -n "$main" ]' ||
        { fail "the window did not come up on ${width}x$height"; cat "$work/kalvento.log" >&2; return; }
    # The program's windows besides the main one: all that show (menus too), and those that
    # openbox manages (boxes and viewers, not menus).
    shown() { xdotool search --onlyvisible --pid "$kalvento" 2>/dev/null | grep -vx "$main"; }
    managed() {
        local id
        for id in $(xprop -root _NET_CLIENT_LIST | sed 's/.*#//; s/,/ /g'); do
            [ "$((id))" -ne "$main" ] && echo "$((id))"
        done
    }
    # Opens the Help menu and waits for it, then chooses the item by its access key.
    help_menu() {
        xdotool windowactivate --sync "$main" key alt+h
        wait_until eval '[ -n "$(shown)" ]' || fail "the Help menu did not open"
        xdotool key "$1"
    }

    # Help > Help with no help file, then Help > About: when the box is up, the help command
    # has run, and started nothing.
    help_menu h
    help_menu a
    local about=
    wait_until eval 'about=$(managed | head -n1); [ -n "$about" ]' ||
        { fail "Help > About showed nothing on ${width}x$height"; return; }
    wait_until eval 'xprop -id "$about" _NET_FRAME_EXTENTS | grep -q "= "'
    [ -e "$work/viewer.log" ] && fail "Help > Help started a viewer without a help file"
    [ "$(managed | wc -l)" -eq 1 ] || fail "more than the about box came up: $(managed | wc -l) windows"

    check_title_bar "$about" "shown"

    # Its frame centred on the screen's work area, within a pixel; doubled, to stay in integers.
    local x y w h left right top bottom ax ay aw ah
    read -r x y w h < <(xwininfo -id "$about" | awk '
        /Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
        /Width:/ {w = $NF} /Height:/ {h = $NF} END {print x, y, w, h}')
    read -r left right top bottom < <(xprop -id "$about" _NET_FRAME_EXTENTS |
        sed 's/.*= //; s/,//g')
    read -r ax ay aw ah _ < <(xprop -root _NET_WORKAREA | sed 's/.*= //; s/,//g')
    local dx=$(((2 * (x - left) + w + left + right) - (2 * ax + aw)))
    local dy=$(((2 * (y - top) + h + top + bottom) - (2 * ay + ah)))
    if ((dx < -2 || dx > 2 || dy < -2 || dy > 2)); then
        fail "on ${width}x$height the frame ($((x - left)),$((y - top)) $((w + left + right))x$((h + top + bottom))) is off the centre by $dx/2, $dy/2"
    fi

    # Esc leaves the box shown: the main window's menu opening after it shows it was handled.
    xdotool windowactivate --sync "$about" key Escape
    help_menu Escape
    xwininfo -id "$about" 2>/dev/null | grep -q IsViewable || fail "Esc hid the about box"
    # Enter presses OK, which hides the box (Qt lets its X window go); shown again, the box
    # asks for the same title bar.
    xdotool windowactivate --sync "$about" key Return
    wait_until eval '! xwininfo -id "$about" 2>/dev/null | grep -q IsViewable' ||
        fail "Enter left the about box shown"
    help_menu a
    wait_until eval 'about=$(managed | head -n1); [ -n "$about" ]' || fail "the about box came not back"
    check_title_bar "$about" "shown again"

    # With the help file beside the program, the same command starts the viewer on it.
    if ((width == 1024)); then
        cp "$help_file" "$work/alone/kalvento.txt"
        help_menu h
        wait_until test -s "$work/viewer.log" || fail "Help > Help did not start the viewer"
        [ "$(cat "$work/viewer.log" 2>/dev/null)" = "$work/alone/kalvento.txt" ] ||
            fail "the viewer was given $(cat "$work/viewer.log" 2>/dev/null)"
        rm -f "$work/alone/kalvento.txt" "$work/viewer.log"
    fi

    kill "${pids[@]:$started}" 2>/dev/null
    wait "${pids[@]:$started}" 2>/dev/null
    pids=("${pids[@]:0:$started}")
}

run_screen 1024 640
run_screen 1280 900
exit $((failures > 0))
