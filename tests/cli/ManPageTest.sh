#!/usr/bin/env bash
# The manual pages of kalvento-cli say what --help says: the same options, each with its short
# and long name, and the same exit statuses, in English and in Japanese; and groff reads them
# without a warning.
#
#   ManPageTest.sh PROGRAM MAN_FOLDER
set -euo pipefail
program=$1
pages=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# The options a text defines: the names at the start of its option lines.
defined_options() {
    grep -E '^ +-' | sed -E 's/^ +//; s/(  |  +).*$//' | grep -oE -- '--?[A-Za-z][-A-Za-z_]*' | sort -u
}
# The section of a rendered page between its heading and the next one.
section() {
    awk -v heading="$1" '$0 == heading { on = 1; next } /^[^ ]/ { on = 0 } on'
}

check_language() {  # language for the program, page, heading of the options, of the statuses
    local language=$1 page=$2 options=$3 statuses=$4
    [ -f "$page" ] || fail "no page $page"
    warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || fail "groff warns about $page: $warnings"
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -E UTF-8 -l "$page" 2>/dev/null | col -bx)
    help=$(LC_ALL=C.UTF-8 LANGUAGE=$language "$program" --help)
    from_help=$(defined_options <<<"$help")
    from_page=$(section "$options" <<<"$rendered" | defined_options)
    [ -n "$from_help" ] || fail "no options found in --help ($language)"
    if [ "$from_help" != "$from_page" ]; then
        diff <(echo "$from_help") <(echo "$from_page") >&2 || true
        fail "$page and --help ($language) define other options"
    fi
    # The statuses the page lists: the tags of its list, up to the gap before their text.
    page_statuses=$(section "$statuses" <<<"$rendered" |
        sed -nE 's/^       ([^ ].*)$/\1/p' | sed -E 's/ {2,}.*$//; s/ +$//')
    for status in 0 1 2 64 "128 + n"; do
        grep -qxF -e "$status" <<<"$page_statuses" || fail "$page does not tell exit status $status"
    done
    for status in 130 64; do
        grep -q "$status" <<<"$help" || fail "--help ($language) does not tell exit status $status"
    done
}

check_language en "$pages/man1/kalvento-cli.1" OPTIONS "EXIT STATUS"
check_language ja "$pages/ja/man1/kalvento-cli.1" オプション 終了ステータス
# Every page as man shows it under C.UTF-8 and the Japanese ones under a Japanese locale too; the
# English ones also under C, on a terminal that shows ASCII only: no warning, and no word lost.
for page in "$pages"/man1/*.1 "$pages"/ja/man1/*.1; do
    locales=(C.UTF-8)
    [[ $page == */ja/* ]] || locales+=(C)
    for locale in "${locales[@]}"; do
        warnings=$(LC_ALL=$locale MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
        [ -z "$warnings" ] || fail "groff warns about $page under $locale: $warnings"
    done
done
ascii=$(LC_ALL=C MANWIDTH=80 man -l "$pages/man1/kalvento.1" 2>/dev/null | col -bx)
grep -qE 'Sansho +\("browse"\)' <<<"$ascii" || fail "kalvento.1 under C lacks the browse button's name"
echo "manual pages agree with --help"
