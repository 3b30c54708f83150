// The evaluations in eight binary64 lanes: AVX-512 F, DQ and VL, on 32-bit
// and 64-bit x86 (unaligned vector moves on Windows, as for AVX2).  The
// functions run only where active_cpu_features() reported AVX-512.
#include "lane_scalar_headers.inc"

#define QUARRIX_LANES_ISA avx512
#define QUARRIX_LANES_COUNT 8
#define QUARRIX_LANES_TARGET "avx512f,avx512dq,avx512vl"
#include "lane_entry_points.inc"
