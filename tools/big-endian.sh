#!/usr/bin/env bash
# Builds the tests of the kernels, the converter, the counts and the scan for a big-endian
# processor (s390x, with Debian's cross compiler) and runs them under qemu-user: the word paths
# on a machine whose loads put the first byte high. Not part of tools/test.sh: it installs a cross
# compiler and takes a minute. The tables of core/text come from a build for this machine.
set -euo pipefail
cd "$(dirname "$0")/.."
source tools/packages.sh
install_missing_packages "${BUILD_PACKAGES[@]}" "${BIG_ENDIAN_PACKAGES[@]}"

host=build/big-endian/host
out=build/big-endian/s390x
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKALVENTO_BUILD_WINDOW=OFF \
    -DKALVENTO_BUILD_TESTS=OFF >/dev/null
cmake --build "$host" --target kalvento_core_text --parallel "$(nproc)" >/dev/null
mkdir -p "$out"

compiler=s390x-linux-gnu-g++
googletest=/usr/src/googletest/googletest
sources=(
    $(ls core/text/*.cpp | grep -v /Make) core/kernels/*.cpp core/convert/*.cpp
    tests/support/CharacterOracle.cpp tests/support/ConvertWhole.cpp
    tests/core/KernelTest.cpp tests/core/LeadByteSetTest.cpp tests/core/LineBreakConverterTest.cpp
    tests/core/WholeCharacterFoldTest.cpp tests/core/LineBreakCountsTest.cpp
    tests/core/EncodingScanTest.cpp
)
compile() {
    "$compiler" -std=c++20 -O2 -I. -I"$host/generated" -I"$googletest/include" -I"$googletest" \
        -c "$1" -o "$out/$(echo "$1" | tr / _).o" "${@:2}"
}
export -f compile
export compiler host googletest out
{
    printf '%s -Wall -Wextra -Wconversion -Wno-sign-conversion -Werror\n' "${sources[@]}"
    printf '%s\n' "$googletest/src/gtest-all.cc" "$googletest/src/gtest_main.cc"
} | xargs -P "$(nproc)" -L 1 bash -c 'compile "$@"' compile
"$compiler" -static -pthread -o "$out/kalvento_core_tests" "$out"/*.o
qemu-s390x "$out/kalvento_core_tests" "$@"
