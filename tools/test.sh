#!/usr/bin/env bash
# Builds KALVENTO with warnings as errors and runs the whole test suite twice: as built, and
# under AddressSanitizer and UndefinedBehaviorSanitizer; then gives each fuzz target a short run.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"

jobs=$(nproc)
run_suite() {
    local folder=$1
    shift
    cmake -S . -B "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVENTO_WARNINGS_AS_ERRORS=ON "$@"
    cmake --build "$folder" --parallel "$jobs"
    ctest --test-dir "$folder" --output-on-failure --parallel "$jobs"
}

run_suite build/test
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
    run_suite build/sanitize -DKALVENTO_SANITIZE=ON
CC=clang CXX=clang++ run_suite build/fuzz -DKALVENTO_BUILD_FUZZERS=ON -DKALVENTO_BUILD_TESTS=OFF \
    -DKALVENTO_BUILD_WINDOW=OFF
