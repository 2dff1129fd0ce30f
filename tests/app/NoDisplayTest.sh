#!/usr/bin/env bash
# The window started where there is no display: one line that says so, status 1, no abort.
#
#   NoDisplayTest.sh KALVENTO
set -uo pipefail
kalvento=$1
failures=0

expect() {
    local expected=$1
    shift
    local err status
    err=$(env -i PATH=/usr/bin:/bin "$@" "$kalvento" 2>&1 >/dev/null)
    status=$?
    if [ "$status" -ne 1 ] || [ "$err" != "$expected" ]; then
        echo "FAIL: with $*: status $status, said:" >&2
        printf '%s\n' "$err" >&2
        failures=$((failures + 1))
    fi
}

expect 'kalvento: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set)' \
    LANG=C
expect 'kalvento: ウィンドウを開くディスプレイがありません（DISPLAY も WAYLAND_DISPLAY も設定されていません）' \
    LANG=C LC_ALL=ja_JP.UTF-8
# A display that is named but not there; the socket directory of :97 is left alone.
expect 'kalvento: cannot open the window: no connection to display ":97"' LANG=en_GB.UTF-8 DISPLAY=:97

# A platform named on purpose keeps Qt's own words about it, and still does not abort.
err=$(env -i PATH=/usr/bin:/bin QT_QPA_PLATFORM=nosuch "$kalvento" 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 1 ] || ! grep -q '"nosuch"' <<<"$err"; then
    echo "FAIL: QT_QPA_PLATFORM=nosuch: status $status: $err" >&2
    failures=$((failures + 1))
fi
exit $((failures > 0))
