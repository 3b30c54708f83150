#!/usr/bin/env bash
# Every test, leg by leg, each a CMake build with warnings as errors and its
# CTest suite:
#   linux       the release build (benchmarks built, not run)
#   asan-ubsan  the same suite under AddressSanitizer and UBSan
#   tsan        the same suite under ThreadSanitizer
#   fuzz        the libFuzzer targets (Clang), a minute each
#   win32/win64 the Windows DLLs, cross-built with MinGW-w64, under Wine
#   win32-debug the 32-bit DLLs unoptimised (-O0), as a Debug build makes
#               them: the same bits, no x87 arithmetic
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
require_packages cmake make g++ libgtest-dev libboost-dev libbenchmark-dev libmpfr-dev binutils \
    clang libclang-rt-14-dev python3 python3-pytest pkg-config g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine wine32:i386 wine64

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
run_leg asan-ubsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRIX_SANITIZE=address,undefined
run_leg tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRIX_SANITIZE=thread
run_leg fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARRIX_BUILD_TESTS=OFF -DQUARRIX_FUZZ=ON \
    -DQUARRIX_SANITIZE=address,undefined -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
run_leg win32 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-i686.cmake"
run_leg win32-debug -DCMAKE_BUILD_TYPE=Debug -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-i686.cmake"
run_leg win64 -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/mingw-x86_64.cmake"
echo "all legs passed"
