#!/usr/bin/env bash
# Makes the locales that the kalvento-cli tests run under, in the given folder, for LOCPATH:
# Japanese in UTF-8 and in Shift-JIS, and American English. A locale that cannot be made is left
# out; the tests then fall back on LANGUAGE, or skip what needs it.
#
#   MakeLocales.sh FOLDER
folder=$1
mkdir -p "$folder"
make_locale() {  # name, source locale, character map
    [ -d "$folder/$1" ] && return 0
    # Shift-JIS is no superset of ASCII, so localedef warns and fails though it makes the locale.
    localedef -c -i "$2" -f "$3" "$folder/$1" >/dev/null 2>&1
    [ -f "$folder/$1/LC_CTYPE" ] || rm -rf "$folder/$1"
}
make_locale ja_JP.UTF-8 ja_JP UTF-8
make_locale ja_JP.SJIS ja_JP SHIFT_JIS
make_locale en_US.UTF-8 en_US UTF-8
exit 0
