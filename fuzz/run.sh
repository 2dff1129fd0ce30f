#!/usr/bin/env bash
# Long fuzzing runs: builds the fuzz targets with clang, ASan and UBSan, and runs each for the
# given number of seconds (600 by default) from its committed corpus. New inputs collect in
# build/fuzz/fuzz/corpus/; an input that breaks a property is kept as build/fuzz/fuzz/crash-*.
#
#   bash fuzz/run.sh [SECONDS] [TARGET...]
#   targets: every fuzz/*Fuzzer.cpp (ConvertFuzzer, DetectFuzzer, ...)
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${BUILD_PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"

seconds=${1:-600}
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
    for source in fuzz/*Fuzzer.cpp; do
        targets+=("$(basename "$source" .cpp)")
    done
fi

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKALVENTO_BUILD_FUZZERS=ON -DKALVENTO_BUILD_TESTS=OFF -DKALVENTO_BUILD_WINDOW=OFF >/dev/null
cmake --build build/fuzz --parallel "$(nproc)" >/dev/null
for target in "${targets[@]}"; do
    corpus=$(tr '[:upper:]' '[:lower:]' <<<"${target%Fuzzer}")
    echo "== $target for $seconds s"
    mkdir -p "build/fuzz/fuzz/corpus/$corpus"
    "build/fuzz/bin/$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
        -artifact_prefix=build/fuzz/fuzz/ "build/fuzz/fuzz/corpus/$corpus" "fuzz/corpus/$corpus"
done
