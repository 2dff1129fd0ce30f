#!/usr/bin/env bash
# Builds KALVENTO in release mode and makes its two Debian packages in build/package:
# kalvento-cli_*.deb, the command line alone, and kalvento_*.deb, the window, which needs it.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DKALVENTO_BUILD_TESTS=OFF
cmake --build build/package --parallel "$(nproc)"
(cd build/package && cpack -G DEB)
ls build/package/kalvento-cli_*.deb build/package/kalvento_*.deb
