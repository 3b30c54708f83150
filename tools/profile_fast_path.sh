#!/usr/bin/env bash
# profile_fast_path.sh BUILD_DIR: where the fast DLL_ROUT spends its time at
# M = 20.  Builds a profiling copy of the series evaluation with its stages
# kept out of line, runs it under perf and prints the share of each stage.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v perf >/dev/null || { echo "profile_fast_path.sh needs perf (Debian: linux-perf)" >&2; exit 1; }

# The stages as separate functions, so that perf can tell them apart.
sed -E 's/^void (fn_table|asum_table|gsum_table|fsum_table|coefficients_from_tables)\(/__attribute__((noinline)) void \1(/' \
    "$root/core/include/quarrix/core/series_fast.hpp" > "$work/series_fast_profiled.hpp"
cat > "$work/profile.cpp" <<'CPP'
#include "series_fast_profiled.hpp"
int main() {
    double Q[21], sum = 0;
    for (int i = 0; i < 3000; ++i) {
        quarrix::generic::series_coefficients(quarrix::series_binary64_constants(), 20, 1.1 + i * 1e-6, 0.9, 1.3, 0.7, Q);
        sum += Q[20];
    }
    return sum > 0 ? 0 : 1;
}
CPP
g++ -O3 -g -std=c++20 -ffp-contract=off -I"$work" -I"$root/core/include" -I"$root/include" \
    "$work/profile.cpp" "$build/lib/libquarrix_core.a" -o "$work/profile"
perf record -q -o "$work/perf.data" "$work/profile" 2>/dev/null
perf report -i "$work/perf.data" --stdio 2>/dev/null | grep -v '^#' | grep -v '^$' | head -12
