// The evaluations in four binary64 lanes: AVX2, on 32-bit and 64-bit x86
// (the 32-bit Windows DLLs too: their stack gives no 32-byte alignment, so
// every aligned vector move is assembled as an unaligned one,
// core/CMakeLists.txt).  Only the lane templates are compiled for AVX2;
// the functions below run only where active_cpu_features() reported AVX2.
#include "lane_scalar_headers.inc"

#define QUARRIX_LANES_ISA avx2
#define QUARRIX_LANES_COUNT 4
#if defined(__x86_64__) || defined(__i386__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
#include "lane_entry_points.inc"
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#else
#define QUARRIX_LANES_FALLBACK
#include "lane_entry_points.inc"
#endif
