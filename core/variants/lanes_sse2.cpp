// The evaluations in two binary64 lanes: SSE2, which every x86-64
// processor and every 32-bit target of the libraries has.
#include "lane_scalar_headers.inc"

#define QUARRIX_LANES_ISA sse2
#define QUARRIX_LANES_COUNT 2
#include "lane_entry_points.inc"
