#!/usr/bin/env bash
# profile_fast_path.sh [BUILD_DIR] [QUARRIX_ISA]: where the fast DLL_ROUT
# spends its time at M = 20.  Links a small driver against the build's core
# library (its stages are functions of their own: the lane templates and
# the scalar tables), runs it under perf and prints the share of each.
# QUARRIX_ISA (sse2, avx2, avx2+fma, avx512) chooses the lanes as in the libraries.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux}
isa=${2:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
command -v perf >/dev/null || { echo "profile_fast_path.sh needs perf (Debian: linux-perf)" >&2; exit 1; }

cat > "$work/profile.cpp" <<'CPP'
#include "core/series/series.hpp"
int main() {
    double Q[21], sum = 0;
    for (int i = 0; i < 3000; ++i) {
        quarrix::fast_series_coefficients(20, 1.1 + i * 1e-6, 0.9, 1.3, 0.7, Q);
        sum += Q[20];
    }
    return sum > 0 ? 0 : 1;
}
CPP
g++ -O2 -g -std=c++20 -ffp-contract=off -I"$root" -I"$root/include" \
    "$work/profile.cpp" "$build/lib/libquarrix_core.a" -o "$work/profile"
QUARRIX_ISA=$isa perf record -q -o "$work/perf.data" "$work/profile" 2>/dev/null
perf report -i "$work/perf.data" --stdio 2>/dev/null | grep -v '^#' | grep -v '^$' | head -12
