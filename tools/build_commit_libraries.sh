#!/usr/bin/env bash
# build_commit_libraries.sh REV DIR: the two routine libraries as commit REV
# of this repository built them (Release, no tests), in DIR/build/lib, for
# the benchmark's side-by-side runs against an earlier fast path:
#
#   bash tools/build_commit_libraries.sh 76b37a3 /tmp/quarrix-76b37a3
#   QUARRIX_BASELINE_LIBRARY_DIR=/tmp/quarrix-76b37a3/build/lib \
#       build/linux/bin/dll_rout_benchmark --benchmark_filter=export
#
# The commit's sources come from git (git archive), not from the work tree.
set -euo pipefail
rev=$1
dir=$2
root=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$dir"
mkdir -p "$dir/source"
git -C "$root" archive "$rev" | tar -x -C "$dir/source"
cmake -S "$dir/source" -B "$dir/build" -DCMAKE_BUILD_TYPE=Release -DQUARRIX_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir/build" --target Quarrix1_2 Quarrix1_3 -j"$(nproc)" >/dev/null
echo "$dir/build/lib"
