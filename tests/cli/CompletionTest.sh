#!/usr/bin/env bash
# kalvento-cli's bash completion offers its options, their values and file names; and every
# long option of --help is among the options it offers, and among those the zsh one knows.
#
#   CompletionTest.sh PROGRAM BASH_COMPLETION ZSH_COMPLETION
program=$(realpath "$1")
completion=$(realpath "$2")
zsh_completion=$(realpath "$3")
set +u
source /usr/share/bash-completion/bash_completion || { echo "FAIL: no bash-completion" >&2; exit 1; }
source "$completion"
compopt() { :; }  # only a completion that bash itself runs may set its options
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# What the completion offers for a command line; the last word is the one being completed.
offers() {
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    _kalvento_cli kalvento-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}

expect() {
    local expected=$1
    shift
    local got
    got=$(offers "$@")
    [ "$got" = "$expected" ] || fail "'$*' offers '$got', not '$expected'"
}

folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
cd "$folder" && touch memo.txt mail.txt -- -odd.txt

expect 'auto dos mac unix ' kalvento-cli --to ''
expect '' kalvento-cli --width ''
expect '--recursive --replace --rules ' kalvento-cli --r
expect 'unix ' kalvento-cli -t u
expect 'cp932 euc-jp shift_jis utf-8 ' kalvento-cli --encoding ''
expect 'cp932 shift_jis utf-8 ' kalvento-cli --to-encoding ''
expect 'add keep remove ' kalvento-cli --bom ''
expect 'remove ' kalvento-cli --bom=r
expect '--whole-characters ' kalvento-cli --wh
expect '--in-place --info ' kalvento-cli --in
expect 'mail.txt memo.txt ' kalvento-cli -y m
expect 'mail.txt memo.txt ' kalvento-cli --to=unix m
expect '-odd.txt ' kalvento-cli -- -o
expect '' kalvento-cli --help ''

all=" $(offers kalvento-cli --) "
zsh -n "$zsh_completion" || fail "zsh cannot read $zsh_completion"
for option in $(LC_ALL=C "$program" --help | grep -oE -- '--[a-z][-a-z]*' | sort -u); do
    [[ $all == *" $option "* || $all == *" $option= "* ]] || fail "--help has $option, the completion does not"
    [ "$option" = -- ] || grep -qE -- "['{,]$option[=+]?[[}']" "$zsh_completion" ||
        fail "--help has $option, the zsh completion does not"
done
exit $((failures > 0))
