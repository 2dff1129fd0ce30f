#!/usr/bin/env bash
# The hooks of .pre-commit-hooks.yaml, driven by Debian's pre-commit in a repository of its own
# (pre-commit try-repo on this checkout, offline): a CR LF file that .editorconfig wants with
# LF and an LF file that .gitattributes wants with CR LF fail the check, the fix converts both
# and leaves the file git takes as binary alone, and then both hooks pass.
#
#   PreCommitTest.sh PROGRAM SOURCE_DIR
set -euo pipefail
program=$(realpath "$1")
source=$(realpath "$2")
command -v pre-commit >/dev/null || { echo "FAIL: no pre-commit" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

# Nothing from this machine's own configuration, and nothing from the network.
export HOME=$work/home PRE_COMMIT_HOME=$work/cache XDG_CACHE_HOME=$work/cache
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@example.invalid
export GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@example.invalid
export GIT_CONFIG_NOSYSTEM=1 no_proxy='*' http_proxy=http://127.0.0.1:9 https_proxy=http://127.0.0.1:9
mkdir -p "$HOME" "$work/bin"
ln -s "$program" "$work/bin/kalvento-cli"
export PATH="$work/bin:$PATH"
git config --global safe.directory '*'

repository=$work/repository
git init -q "$repository"
cd "$repository"
printf '*.bat eol=crlf\n*.dat binary\n' > .gitattributes
printf 'root = true\n[*]\nend_of_line = lf\n' > .editorconfig
printf 'first\r\nsecond\r\n' > notes.txt
printf '@echo off\necho done\n' > run.bat
printf 'kept\r\nas it is\r\n' > table.dat  # text to pre-commit, binary to git
printf 'fine\n' > fine.txt
git add .
cp table.dat "$work/table.dat"

run() {  # hook id: its output and status
    set +e
    output=$(pre-commit try-repo "$source" "$1" --all-files 2>&1)
    status=$?
    set -e
}

run kalvento-check
[ "$status" -ne 0 ] || fail "the check passed over a CR LF file: $output"
grep -q 'notes.txt:1: CR LF where LF is expected' <<<"$output" || fail "the check did not say where: $output"
grep -q 'run.bat:1: lone LF where CR LF is expected' <<<"$output" || fail "the check missed run.bat: $output"
grep -q 'table.dat' <<<"$output" && fail "the check named a file git takes as binary: $output"

run kalvento-fix
[ "$status" -ne 0 ] || fail "the fix changed files and passed: $output"
cmp -s notes.txt <(printf 'first\nsecond\n') || fail "notes.txt was not converted"
cmp -s run.bat <(printf '@echo off\r\necho done\r\n') || fail "run.bat was not converted"
cmp -s table.dat "$work/table.dat" || fail "the fix changed a file git takes as binary"
git add .

run kalvento-check
[ "$status" -eq 0 ] || fail "the check failed after the fix: $output"
run kalvento-fix
[ "$status" -eq 0 ] || fail "the fix changed files a second time: $output"
echo "pre-commit hooks: check fails, fix fixes, both pass"
