// The high-precision twin of both routines: the same steps as the binary64
// evaluation, every operation in binary128 (GCC's __float128 with
// libquadmath, 113-bit significand) except the binary32 constants and
// roundings, which define the approximation and stay exactly as they are.
//
// Why binary128: it carries 34 significant digits, twice binary64's, so
// the twin's own rounding (about 1e-34 times the condition of the sums) is
// far below the binary64 errors it measures for every condition number up
// to about 1e15; it is IEEE arithmetic with the same special values, so the
// steps (comparisons, NaN paths, overflow) follow binary64's; and software
// binary128 runs the fast evaluation at M = 20 in a few tens of
// milliseconds, where a 50-digit Boost.Multiprecision type is some ten times
// slower.  The libraries never include this header and gain no dependency;
// programs that do link libquadmath.
#pragma once

#if !defined(__SIZEOF_FLOAT128__)
#error "the high-precision twin needs __float128"
#endif

#include <quadmath.h>

#include <cfloat>
#include <cstdint>
#include <memory>

#include "core/convolution/dll_rout_phases.hpp"
#include "core/numbers/real.hpp"

namespace quarrix {

using Wide = __float128;

template <>
struct real_ops<Wide> {
    static Wide sqrt(Wide x) { return sqrtq(x); }
    static Wide fabs(Wide x) { return fabsq(x); }
    static Wide exp(Wide x) { return expq(x); }
    static bool isfinite(Wide x) { return finiteq(x) != 0; }
    static Wide nan() { return nanq(""); }
    // The nearest binary32 value (ties to even), with binary32's overflow
    // threshold settled as for binary64.
    static Wide round_to_binary32(Wide x) {
        const Wide overflow_midpoint = static_cast<Wide>(0x1.ffffffp127);
        if (isnanq(x)) {
            return x;
        }
        if (fabsq(x) >= overflow_midpoint) {
            return x < 0 ? -HUGE_VALQ : HUGE_VALQ;
        }
        if (fabsq(x) > static_cast<Wide>(FLT_MAX)) {
            return x < 0 ? -static_cast<Wide>(FLT_MAX) : static_cast<Wide>(FLT_MAX);
        }
        return static_cast<Wide>(static_cast<float>(x));
    }
};

namespace twin {

// The integer-only running products in binary128, formed once per process.
inline const generic::series_constants<Wide>& constants() {
    static const std::unique_ptr<generic::series_constants<Wide>> tables = generic::make_series_constants<Wide>();
    return *tables;
}

struct Components {
    Wide A[max_components], B[max_components], C[max_components];
};

inline Components widened(std::int32_t count, const double* A, const double* B, const double* C) {
    Components w{};
    for (std::int32_t i = 0; i < count && i < max_components; ++i) {
        w.A[i] = A[i];
        w.B[i] = B[i];
        w.C[i] = C[i];
    }
    return w;
}

// DLL_ROUT12's value in binary128, N <= 101.
inline Wide dll_rout12(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    const Components w = widened(N, A, B, C);
    return generic::product_of_coefficients<Wide>(N, w.A, w.B, w.C, X);
}

// DLL_ROUT's value in binary128, for indexes DLL_ROUT accepts.  A, B, C
// must hold the components 1..max(N, K1, K2).
inline Wide dll_rout(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                     std::int32_t M, std::int32_t K1, std::int32_t K2) {
    std::int32_t count = N;
    if (M >= 0) {
        count = count > K1 ? count : K1;
        count = count > K2 ? count : K2;
    }
    const Components w = widened(count, A, B, C);
    return generic::dll_rout_scalar_tables<Wide>(constants(), N, w.A, w.B, w.C, W, X, M, K1, K2);
}

// Significant decimal digits of VALUE that agree with REFERENCE: -log10 of
// the relative difference, at most 17 (binary64 holds 15.95 to 17).
inline double correct_digits(double value, Wide reference) {
    const Wide difference = fabsq(static_cast<Wide>(value) - reference);
    if (difference == 0) {
        return 17.0;
    }
    if (reference == 0 || isnanq(difference)) {
        return 0.0;
    }
    const double digits = static_cast<double>(-log10q(difference / fabsq(reference)));
    return digits > 17.0 ? 17.0 : (digits < 0.0 ? 0.0 : digits);
}

}  // namespace twin

}  // namespace quarrix
