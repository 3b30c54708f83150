// Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi)/2, about
// 106 significant bits from binary64 operations alone.
//
// Built on the error-free transformations of core/numbers/error_free.hpp
// (no fused multiply-add: the same bits on every processor), which are
// exact in round-to-nearest without overflow and without underflow; the evaluator runs in the default environment and
// charges an absolute allowance per operation for the underflow range
// (tracked.hpp).  The relative error of each operation below, with
// u = 2^-53, after Joldes, Muller and Popescu, "Tight and rigorous error
// bounds for basic building blocks of double-word arithmetic" (2017):
//   sum (their AccurateDWPlusDW)           3u^2 / (1 - 4u)  of |x + y|
//   product (DWTimesDW1 with the lo*lo term) below 7u^2
//   product by a binary64 (DWTimesFP1)      below 2u^2
//   quotient by a binary64 (DWDivFP1)       below 3.5u^2
//   quotient (DWDivDW1)                     below 15u^2
//   square root (Newton step from binary64) below 4u^2
// tracked.hpp charges each operation more than its bound.
#pragma once

#include <cmath>

#include "core/numbers/error_free.hpp"
#include "math/tracked.hpp"

namespace quarrix {

inline double_double dd_from(double a) { return {a, 0.0}; }

inline double_double operator-(double_double x) { return {-x.hi, -x.lo}; }

inline double_double operator+(double_double x, double_double y) {
    double_double s = error_free::two_sum(x.hi, y.hi);
    const double_double t = error_free::two_sum(x.lo, y.lo);
    s = error_free::fast_two_sum(s.hi, s.lo + t.hi);
    return error_free::fast_two_sum(s.hi, s.lo + t.lo);
}

inline double_double operator-(double_double x, double_double y) { return x + -y; }

inline double_double operator*(double_double x, double_double y) {
    const double_double p = error_free::two_product(x.hi, y.hi);
    const double cross = (x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return error_free::fast_two_sum(p.hi, p.lo + cross);
}

inline double_double operator*(double_double x, double c) {
    const double_double p = error_free::two_product(x.hi, c);
    return error_free::fast_two_sum(p.hi, p.lo + x.lo * c);
}

inline double_double operator/(double_double x, double c) {
    const double q = x.hi / c;
    const double_double p = error_free::two_product(q, c);
    const double r = (((x.hi - p.hi) - p.lo) + x.lo) / c;
    return error_free::fast_two_sum(q, r);
}

inline double_double operator/(double_double x, double_double y) {
    const double q = x.hi / y.hi;
    const double_double r = x - y * q;
    return error_free::fast_two_sum(q, r.hi / y.hi);
}

inline double_double dd_sqrt(double_double x) {
    if (!(x.hi > 0.0)) {
        return {std::sqrt(x.hi), 0.0};
    }
    const double s = std::sqrt(x.hi);
    const double_double p = error_free::two_product(s, s);
    const double r = (((x.hi - p.hi) - p.lo) + x.lo) / (2.0 * s);
    return error_free::fast_two_sum(s, r);
}

// Multiplication by 2^k is exact (outside the underflow range).
inline double_double dd_ldexp(double_double x, int k) { return {std::ldexp(x.hi, k), std::ldexp(x.lo, k)}; }

}  // namespace quarrix

namespace quarrix::mathematics {

using quarrix::dd_from;
using quarrix::dd_ldexp;
using quarrix::dd_sqrt;
using quarrix::double_double;

}  // namespace quarrix::mathematics

namespace quarrix::mathematics {

template <class Real>
struct precision;

// The units charged per double-double operation: each above its proven
// bound (header comment) by a margin that also covers the magnitudes taken
// from hi alone.
template <>
struct precision<double_double> {
    static constexpr double u2 = 0x1p-106;
    static constexpr double add_unit = 4.0 * u2;
    static constexpr double mul_unit = 8.0 * u2;
    static constexpr double mul_exact_unit = 3.0 * u2;
    static constexpr double div_exact_unit = 4.0 * u2;
    static constexpr double div_unit = 32.0 * u2;
    static constexpr double sqrt_unit = 8.0 * u2;
    // Target of the truncated sums: well below what the value keeps.
    static constexpr double truncation = 0x1p-112;
    static constexpr int pieces = 2;
    static constexpr int bits = 106;

    static double_double from_double(double a) { return dd_from(a); }
    static double to_double(double_double x) { return x.hi + x.lo; }
    static double_double times(double_double x, double c) { return x * c; }
    static double_double divided(double_double x, double c) { return x / c; }
    static double_double sqrt(double_double x) { return dd_sqrt(x); }
    static double_double ldexp(double_double x, int k) {
        if (k >= -1022 && k <= 1023) {  // one multiplication of each part by 2^k
            const double p = tracked_detail::power_of_two(k);
            return {x.hi * p, x.lo * p};
        }
        return dd_ldexp(x, k);
    }
    // The exponent of hi, which |lo| <= ulp(hi)/2 leaves the value's own
    // within one (tracked_detail::exponent_of's conventions).
    static int exponent(double_double x) { return tracked_detail::exponent_of(x.hi); }
};

}  // namespace quarrix::mathematics
