// Error-free transformations: a sum or a product of two binary64 values
// as an unevaluated pair hi + lo that equals it exactly.  Knuth's two_sum,
// Dekker's fast_two_sum, and Dekker's two_product by Veltkamp's splitting,
// all without fused multiply-adds (the same operations, and so the same
// bits, on every processor).  Exact in round-to-nearest, without overflow
// and with no intermediate in the underflow range: the callers keep their
// operands there, or charge what that range can lose.
#pragma once

namespace quarrix {

// A value hi + lo; normalised pairs have |lo| <= ulp(hi)/2.
struct double_double {
    double hi = 0.0;
    double lo = 0.0;
};

namespace error_free {

// hi + lo = a + b exactly, for any a, b (Knuth).
inline double_double two_sum(double a, double b) {
    const double s = a + b;
    const double b_virtual = s - a;
    const double a_virtual = s - b_virtual;
    return {s, (a - a_virtual) + (b - b_virtual)};
}

// hi + lo = a + b exactly, for |a| >= |b| or a = 0 (Dekker).
inline double_double fast_two_sum(double a, double b) {
    const double s = a + b;
    return {s, b - (s - a)};
}

// a = hi + lo with both halves of 26 bits or fewer (Veltkamp), |a| below
// 2^996 so that (2^27 + 1) a does not overflow.
inline double_double split(double a) {
    const double c = 134217729.0 * a;  // 2^27 + 1
    const double hi = c - (c - a);
    return {hi, a - hi};
}

// hi + lo = a b exactly (Dekker), |a|, |b| below 2^996.
inline double_double two_product(double a, double b) {
    const double p = a * b;
    const double_double as = split(a);
    const double_double bs = split(b);
    const double error = ((as.hi * bs.hi - p) + as.hi * bs.lo + as.lo * bs.hi) + as.lo * bs.lo;
    return {p, error};
}

}  // namespace error_free

}  // namespace quarrix
