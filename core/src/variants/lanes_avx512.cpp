// The evaluations in eight binary64 lanes: AVX-512 F, DQ and VL, on 32-bit
// and 64-bit x86 (unaligned vector moves on Windows, as for AVX2).
//
// Only the lane templates are compiled for AVX2; the scalar helpers they
// call are included first, under the default target, so that no copy of
// an inline function with AVX2 instructions can reach a caller on a
// processor without it.  The functions below run only where
// active_cpu_features() reported AVX-512.
#include <immintrin.h>

#include "quarrix/core/bessel/bessel.hpp"
#include "quarrix/core/bessel/scalar.hpp"
#include "quarrix/core/bessel/tables.hpp"
#include "quarrix/core/coefficients/coefficients.hpp"
#include "quarrix/core/coefficients/scalar.hpp"
#include "quarrix/core/exp/exp.hpp"
#include "quarrix/core/numbers/binary32.hpp"
#include "quarrix/core/numbers/ipow.hpp"
#include "quarrix/core/numbers/sqrt.hpp"
#include "quarrix/core/series/scalar.hpp"
#include "quarrix/core/series/series.hpp"
#include "quarrix/core/variants/lane_functions.hpp"

#if defined(__x86_64__) || defined(__i386__)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx512f,avx512dq,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx512f,avx512dq,avx512vl")
#endif
#define QUARRIX_LANES_ISA avx512
#include "quarrix/core/coefficients/lanes.hpp"
#include "quarrix/core/series/lanes.hpp"

namespace quarrix {

void series_coefficients_avx512(std::int32_t M, double A, double B, double C, double X, double* Q) {
    lanes::series_coefficients<8>(series_binary64_constants(), M, A, B, C, X, Q);
}

double product_of_coefficients_avx512(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    return lanes::product_of_coefficients<8>(N, A, B, C, X);
}

double product_of_others_avx512(std::int32_t N, const double* A, const double* B, const double* C, double X,
                              std::int32_t K1, std::int32_t K2) {
    return lanes::product_of_others<8>(N, A, B, C, X, K1, K2);
}

}  // namespace quarrix
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

#else

namespace quarrix {

// No AVX-512 lanes on this target: the two-lane evaluations (the same bits).
void series_coefficients_avx512(std::int32_t M, double A, double B, double C, double X, double* Q) {
    series_coefficients_sse2(M, A, B, C, X, Q);
}

double product_of_coefficients_avx512(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    return product_of_coefficients_sse2(N, A, B, C, X);
}

double product_of_others_avx512(std::int32_t N, const double* A, const double* B, const double* C, double X,
                              std::int32_t K1, std::int32_t K2) {
    return product_of_others_sse2(N, A, B, C, X, K1, K2);
}

}  // namespace quarrix

#endif
