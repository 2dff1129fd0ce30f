#!/usr/bin/env bash
# Builds KALVENTO in release mode and starts it; arguments go to the program (the first one
# becomes the input file).
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${BUILD_PACKAGES[@]}" "${RUN_PACKAGES[@]}"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKALVENTO_BUILD_TESTS=OFF
cmake --build build/release --parallel "$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "KALVENTO is built (build/release/bin/kalvento), but there is no display to show its window on."
    exit 0
fi
exec build/release/bin/kalvento "$@"
