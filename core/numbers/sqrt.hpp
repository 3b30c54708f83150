// The binary64 square root, correctly rounded as IEEE 754 requires.
//
// On x86 it is the SSE2 instruction itself, at every optimisation level:
// left to the compiler, an unoptimised 32-bit build calls the C runtime's
// sqrt, and MinGW's msvcrt computes that on the x87 unit, whose result
// follows the host's x87 precision control.  SQRTSD rounds once to binary64
// under MXCSR, which the exports set themselves.
#pragma once

#include <cmath>

#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace quarrix {

inline double sqrt_binary64(double x) {
#if defined(__SSE2__) || defined(__x86_64__) || defined(_M_X64)
    const __m128d value = _mm_set_sd(x);
    return _mm_cvtsd_f64(_mm_sqrt_sd(value, value));
#else
    return std::sqrt(x);
#endif
}

}  // namespace quarrix
