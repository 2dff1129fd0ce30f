#!/usr/bin/env bash
# The rooms' build refuses an arrow that points up (cmake/Rooms.cmake): a file where the core's
# lowest room stands does not compile where it includes a header of the highest, nor link where
# it calls a function of it. Each probe must fail, and for that reason alone.
# Usage: RoomsTest.sh CMAKE BUILD
set -euo pipefail
cmake=$1
build=$2
failed=0
expect_refused() {
    local target=$1 output
    shift
    if output=$("$cmake" --build "$build" --target "$target" 2>&1); then
        echo "$target was built: the arrow up went through"
        failed=1
        return
    fi
    local said
    for said in "$@"; do
        if ! grep -qF -- "$said" <<<"$output"; then
            echo "$target failed, but without \"$said\":"
            echo "$output"
            failed=1
            return
        fi
    done
    echo "$target: refused"
}
# GCC says "No such file or directory", clang "file not found"; ld "undefined reference", lld
# "undefined symbol".
expect_refused kalvento_rooms_probe_include "core/actions/ConversionRun.h" "UpwardInclude.cpp"
expect_refused kalvento_rooms_probe_call_links "undefined" "kalvento::PrepareProcess()"
exit "$failed"
