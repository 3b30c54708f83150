// Double-double arithmetic: a value hi + lo with |lo| <= ulp(hi)/2, about
// 106 significant bits from binary64 operations alone.
//
// The error-free transformations are Knuth's two_sum, Dekker's
// fast_two_sum and Dekker's two_prod by Veltkamp's splitting (no fused
// multiply-add: the same operations, and so the same bits, on every
// processor).  They are exact in round-to-nearest without overflow and
// without underflow; the evaluator runs in the default environment and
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

namespace quarrix::mathematics {

struct double_double {
    double hi = 0.0;
    double lo = 0.0;
};

namespace dd_detail {

// s + e = a + b exactly, for any a, b.
inline double_double two_sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}

// s + e = a + b exactly, for |a| >= |b| (or a = 0).
inline double_double fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// Veltkamp's splitting: hi holds the upper 26 bits of a, a = hi + lo exactly.
inline double_double split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// p + e = a b exactly (Dekker), |a|, |b| below 2^996.
inline double_double two_prod(double a, double b) {
    const double p = a * b;
    const double_double as = split(a);
    const double_double bs = split(b);
    const double e = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, e};
}

}  // namespace dd_detail

inline double_double dd_from(double a) { return {a, 0.0}; }

inline double_double operator-(double_double x) { return {-x.hi, -x.lo}; }

inline double_double operator+(double_double x, double_double y) {
    double_double s = dd_detail::two_sum(x.hi, y.hi);
    const double_double t = dd_detail::two_sum(x.lo, y.lo);
    s = dd_detail::fast_two_sum(s.hi, s.lo + t.hi);
    return dd_detail::fast_two_sum(s.hi, s.lo + t.lo);
}

inline double_double operator-(double_double x, double_double y) { return x + -y; }

inline double_double operator*(double_double x, double_double y) {
    const double_double p = dd_detail::two_prod(x.hi, y.hi);
    const double cross = (x.hi * y.lo + x.lo * y.hi) + x.lo * y.lo;
    return dd_detail::fast_two_sum(p.hi, p.lo + cross);
}

inline double_double operator*(double_double x, double c) {
    const double_double p = dd_detail::two_prod(x.hi, c);
    return dd_detail::fast_two_sum(p.hi, p.lo + x.lo * c);
}

inline double_double operator/(double_double x, double c) {
    const double q = x.hi / c;
    const double_double p = dd_detail::two_prod(q, c);
    const double r = (((x.hi - p.hi) - p.lo) + x.lo) / c;
    return dd_detail::fast_two_sum(q, r);
}

inline double_double operator/(double_double x, double_double y) {
    const double q = x.hi / y.hi;
    const double_double r = x - y * q;
    return dd_detail::fast_two_sum(q, r.hi / y.hi);
}

inline double_double dd_sqrt(double_double x) {
    if (!(x.hi > 0.0)) {
        return {std::sqrt(x.hi), 0.0};
    }
    const double s = std::sqrt(x.hi);
    const double_double p = dd_detail::two_prod(s, s);
    const double r = (((x.hi - p.hi) - p.lo) + x.lo) / (2.0 * s);
    return dd_detail::fast_two_sum(s, r);
}

// Multiplication by 2^k is exact (outside the underflow range).
inline double_double dd_ldexp(double_double x, int k) { return {std::ldexp(x.hi, k), std::ldexp(x.lo, k)}; }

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
    static double_double ldexp(double_double x, int k) { return dd_ldexp(x, k); }
};

}  // namespace quarrix::mathematics
