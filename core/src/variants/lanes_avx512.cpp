// The evaluations in eight binary64 lanes: AVX-512 F, DQ and VL, on 32-bit
// and 64-bit x86 (unaligned vector moves on Windows, as for AVX2).  Only
// the lane templates are compiled for AVX-512; the functions below run
// only where active_cpu_features() reported AVX-512.
#include "lane_scalar_headers.inc"

#define QUARRIX_LANES_ISA avx512
#define QUARRIX_LANES_COUNT 8
#if defined(__x86_64__) || defined(__i386__)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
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
