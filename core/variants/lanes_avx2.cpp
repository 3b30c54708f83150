// The evaluations in four binary64 lanes: AVX2, on 32-bit and 64-bit x86
// (the 32-bit Windows DLLs too: their stack gives no 32-byte alignment, so
// every aligned vector move is assembled as an unaligned one,
// core/CMakeLists.txt).  The functions run only where active_cpu_features()
// reported AVX2.
#include "lane_scalar_headers.inc"

#define QUARRIX_LANES_ISA avx2
#define QUARRIX_LANES_COUNT 4
#define QUARRIX_LANES_TARGET "avx2"
#include "lane_entry_points.inc"
