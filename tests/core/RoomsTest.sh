#!/usr/bin/env bash
# Every include in core/ points down the rooms (or within its own room), every file of core/
# lives in a room, and the core includes nothing of the window or of kalvento-cli.
set -euo pipefail
cd "$(dirname "$0")/../.."
rooms=(text kernels convert file replace actions)
rank() {
    local i
    for i in "${!rooms[@]}"; do
        if [ "${rooms[$i]}" = "$1" ]; then
            echo "$i"
            return
        fi
    done
    echo -1
}
failed=0
for file in $(find core -name "*.h" -o -name "*.cpp" | sort); do
    room=$(echo "$file" | cut -d/ -f2)
    own=$(rank "$room")
    if [ "$own" -lt 0 ] || [ "$(echo "$file" | tr -cd / | wc -c)" -ne 2 ]; then
        echo "$file: not in one of the rooms ${rooms[*]}"
        failed=1
        continue
    fi
    while IFS= read -r included; do
        case "$included" in
            core/Version.h) continue ;;  # generated, below every room
            core/*) ;;
            *)
                echo "$file includes $included, which is not the core's"
                failed=1
                continue
                ;;
        esac
        target=$(echo "$included" | cut -d/ -f2)
        if [ "$(rank "$target")" -lt 0 ]; then
            echo "$file includes $included, which is in no room"
            failed=1
        elif [ "$(rank "$target")" -gt "$own" ]; then
            echo "$file ($room) includes $included ($target), a room above it"
            failed=1
        fi
    done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done
if [ "$failed" -ne 0 ]; then
    exit 1
fi
echo "every include of core/ points down the rooms"
