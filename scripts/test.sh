#!/usr/bin/env bash
# Every test: the Linux build (warnings as errors) with its CTest suite, then
# the 32-bit and 64-bit Windows DLLs, cross-built with MinGW-w64, with their
# CTest suites run under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
require_packages cmake make g++ libgtest-dev libboost-dev libbenchmark-dev libmpfr-dev binutils \
    g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine wine32:i386 wine64

jobs=$(nproc)

# run_leg NAME CMAKE_ARGUMENTS...: configures, builds and tests one leg.
run_leg() {
    local name=$1
    shift
    local build="$root/build/test-$name"
    echo "=== $name ==="
    cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARRIX_WERROR=ON -DQUARRIX_BUILD_TESTS=ON "$@"
    cmake --build "$build" -j"$jobs"
    ctest --test-dir "$build" --output-on-failure -j"$jobs"
}

run_leg linux -DQUARRIX_BUILD_BENCHMARKS=ON
run_leg win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-i686.cmake"
run_leg win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-x86_64.cmake"
echo "all legs passed"
