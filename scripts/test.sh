#!/usr/bin/env bash
# Every test, leg by leg, each a CMake build with warnings as errors and its
# CTest suite, as the presets of CMakePresets.json describe them:
#   bare        the README's first build with Boost and python3 hidden, and
#               its example run (tests/install/check_bare_build.sh)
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
    clang libclang-rt-14-dev llvm python3 python3-pytest python3-numpy python3-distributed python3-venv python3-setuptools python3-wheel python3-mpmath python3-scipy python3-openpyxl pkg-config zip unzip libreoffice-calc-nogui python3-uno libreoffice-dev g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-win32 wine wine32:i386 wine64

jobs=$(nproc)

# run_leg NAME: configures, builds and tests the leg of CMakePresets.json
# with that name (build/NAME).
run_leg() {
    local name=$1
    echo "=== $name ==="
    (cd "$root" && cmake --preset "$name" && cmake --build --preset "$name" -j"$jobs" &&
        ctest --preset "$name" -j"$jobs")
}

echo "=== bare ==="
bash "$root/tests/install/check_bare_build.sh" "$root" "$root/build/bare"
for leg in linux asan-ubsan tsan fuzz win32 win32-debug win64; do
    run_leg "$leg"
done
echo "all legs passed"
