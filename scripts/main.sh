#!/usr/bin/env bash
# The main job: build both libraries and evaluate the built-in example
# through them, loading each library by file name as a host program does.
# Boost's headers bring the mathematics (Quarrix_math, quarrix-eval --math),
# python3 the manual page; without either the rest still builds.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
require_packages cmake make g++ libboost-dev python3

build="$root/build/main"
(cd "$root" && cmake --preset main >/dev/null && cmake --build --preset main -j"$(nproc)" >/dev/null)
"$build/bin/host_example" "$build/lib/libQuarrix1_2.so" "$build/lib/libQuarrix1_3.so"
