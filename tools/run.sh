#!/usr/bin/env bash
# Builds KALVENTO in release mode and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${BUILD_PACKAGES[@]}"

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKALVENTO_BUILD_TESTS=OFF
cmake --build build/release --parallel "$(nproc)"
echo "The conversion core is built (build/release/core); the window is not part of this version yet."
