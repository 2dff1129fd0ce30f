#!/usr/bin/env bash
# Takes a picture of the window as a desktop shows it: under Xvfb with openbox as its window
# manager, from the build's program, halfway through converting a file, so that the gauge shows;
# with --browse, its browse dialog over a folder of Japanese names instead.
#
#   tools/screenshot.sh [--browse] OUTPUT.png [BUILD_FOLDER] [NAME=VALUE...]
#
# The NAME=VALUE pairs go to the program's environment, for instance a dark desktop theme:
#   tools/screenshot.sh dark.png build/dev QT_QPA_PLATFORMTHEME=gtk3 GTK_THEME=Adwaita:dark
# or a Shift-JIS locale, in which the names are made in Shift-JIS too:
#   tools/screenshot.sh --browse sjis.png build/dev LOCPATH=build/dev/tests/locales LC_ALL=ja_JP.SJIS
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages xvfb openbox imagemagick xdotool

browse=false
if [ "${1:-}" = --browse ]; then
    browse=true
    shift
fi
output=$(realpath -m "$1")
build=${2:-build/dev}
shift $(($# >= 2 ? 2 : 1))
program=$(realpath "$build/bin/kalvento")

work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
    kill "${pids[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
pids=()
trap cleanup EXIT

Xvfb "$display" -screen 0 1024x640x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)
sleep 1

if $browse; then
    # Names in the codeset of the locale asked for, as a user of that locale has them.
    codeset=utf-8
    [[ " $* " == *SJIS* ]] && codeset=shift_jis
    mkdir "$work/files"
    python3 - "$work/files" "$codeset" <<'PYTHON'
import os, sys
folder, codeset = sys.argv[1], sys.argv[2]
def name(text):
    return os.path.join(folder.encode(), text.encode(codeset))
for sub in ["議事録", "写真"]:
    os.mkdir(name(sub))
for text in ["予定.txt", "報告書.txt", "メモ.txt", "表計算.csv", "readme.txt",
             "長い名前のファイルでも拡張子は最後まで見えるように真ん中で切られる.txt"]:
    with open(name(text), "wb") as file:
        file.write(b"a\r\n" * 10)
os.symlink(name("予定.txt"), name("予定へのリンク.txt"))
os.symlink(name("どこにもない.txt"), name("壊れたリンク.txt"))
PYTHON
    (cd "$work/files" && exec env HOME="$work" LANG=ja_JP.UTF-8 LANGUAGE=ja "$@" "$program" \
        "$(python3 -c 'import sys; sys.stdout.buffer.write("予定.txt".encode(sys.argv[1]))' "$codeset")") \
        >"$work/log" 2>&1 &
    pids+=($!)
    window=
    for _ in $(seq 100); do
        window=$(xdotool search --onlyvisible --name '^KALVENTO$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || { cat "$work/log" >&2; echo "the window did not come up" >&2; exit 1; }
    sleep 1
    xdotool windowactivate --sync "$window" key space  # 参照, which has the focus
    dialog=
    for _ in $(seq 100); do
        dialog=$(xdotool search --onlyvisible --name . 2>/dev/null | grep -vx "$window" | head -n1) &&
            [ -n "$dialog" ] && break
        sleep 0.1
    done
    sleep 1.5
    import -window "$dialog" -frame "$output"
    echo "$output"
    exit 0
fi

# Halfway through a run: the output is a FIFO that takes a third of what the run writes and then
# no more, so the run waits there with its gauge and its buttons as they are during a run.
python3 -c 'import sys; sys.stdout.write("".join("%s\n" % (chr(97 + i % 26) * 60) for i in range(49000)))' \
    >"$work/memo.txt"
mkfifo "$work/memo_new.txt"
(cd "$work" && exec env HOME="$work" LANG=ja_JP.UTF-8 LANGUAGE=ja "$@" "$program" memo.txt) \
    >"$work/log" 2>&1 &
pids+=($!)
window=
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^KALVENTO$' 2>/dev/null | head -n1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { cat "$work/log" >&2; echo "the window did not come up" >&2; exit 1; }
sleep 1
# The reader waits for the run to open the FIFO, takes 1 MiB and holds it open.
(dd bs=64k count=16 iflag=fullblock of=/dev/null 2>/dev/null; sleep 30) <"$work/memo_new.txt" &
pids+=($!)
# From 参照 four tabs to 自動設定, back to 変換開始, and yes to replacing the FIFO.
xdotool windowactivate --sync "$window" key Tab Tab Tab Tab space shift+Tab space
question=
for _ in $(seq 100); do  # the question box: the other window that shows
    question=$(xdotool search --onlyvisible --name . 2>/dev/null | grep -vx "$window" | head -n1) &&
        [ -n "$question" ] && break
    sleep 0.1
done
sleep 1
xdotool windowactivate --sync "$question" key Return
sleep 1.5
import -window "$window" -frame "$output"
echo "$output"
