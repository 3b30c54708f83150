// The evaluations of the series tables, all with the same bits: the scalar
// tables (series_fast.hpp), two lanes (SSE2) and four lanes (AVX2, 64-bit
// x86 only, and only where the processor has it) (series_lanes.hpp).
#pragma once

namespace quarrix {

enum class series_variant { scalar_tables, sse2_lanes, avx2_lanes };

// The lanes this processor offers (QUARRIX_ISA may lower them).
series_variant active_series_variant();

// The variant the exported routine takes for order M: the scalar tables
// for M below 4, where the lanes do not pay, else active_series_variant().
series_variant series_variant_for(int M);

// "scalar", "sse2" or "avx2".
const char* series_variant_name(series_variant variant);

}  // namespace quarrix
