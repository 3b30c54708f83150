#!/usr/bin/env bash
# The main job: build both libraries and evaluate the built-in example
# through them, loading each library by file name as a host program does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/packages.sh"
require_packages cmake make g++

build="$root/build/main"
(cd "$root" && cmake --preset main >/dev/null && cmake --build --preset main -j"$(nproc)" >/dev/null)
"$build/bin/host_example" "$build/lib/libQuarrix1_2.so" "$build/lib/libQuarrix1_3.so"
