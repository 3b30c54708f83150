#!/usr/bin/env bash
# Every test: the Linux build (warnings as errors) and its CTest suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
require_packages cmake make g++ libgtest-dev libboost-dev libbenchmark-dev binutils

jobs=$(nproc)
build="$root/build/test-linux"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DQUARRIX_WERROR=ON -DQUARRIX_BUILD_TESTS=ON \
    -DQUARRIX_BUILD_BENCHMARKS=ON
cmake --build "$build" -j"$jobs"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
