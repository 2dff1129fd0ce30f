#!/usr/bin/env bash
# Builds KALVENTO in release mode and makes its Debian package, build/package/kalvento_*.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${BUILD_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"

cmake -S . -B build/package -DCMAKE_BUILD_TYPE=Release -DKALVENTO_BUILD_TESTS=OFF
cmake --build build/package --parallel "$(nproc)"
(cd build/package && cpack -G DEB)
ls build/package/kalvento_*.deb
