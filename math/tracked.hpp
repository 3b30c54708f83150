// Running error analysis: a value carried with a bound on its absolute
// error against the exact mathematics.
//
// tracked<Real> holds a Real (double-double, or a wide binary type) and
// error >= |value - exact|.  Each operation forms its value in Real and its
// bound from the operands' bounds and the operation's own rounding:
//   x + y   e_x + e_y + g_add (|x| + |y|)
//   x * y   |x| e_y + |y| e_x + e_x e_y + g_mul |x y|
//   x / y   (e_x + |x/y| e_y) / (|y| - e_y) + g_div |x/y|     (needs |y| > e_y)
//   sqrt x  e_x / (sqrt(|x| - e_x) + sqrt|x|) + g_sqrt sqrt|x|
// where g is the operation's unit (the proven relative bound with margin,
// precision<Real>).  The magnitudes |x| are those of the computed values as
// binary64, below the exact ones by at most one unit in 2^53, which the
// margin of g covers; the bound itself is formed in binary64 and widened
// by (1 + 2^-48) per operation, more than its own roundings can take away;
// and every operation adds the absolute allowance tiny (2^-960), which
// covers what the underflow range can lose.  A bound that overflows, or a
// division by a quantity not known to be nonzero, gives an infinite bound:
// the evaluator then says it cannot, never less than the error.
#pragma once

#include <cmath>
#include <limits>

namespace quarrix::mathematics {

// What an arithmetic type provides: its units and its operations.
template <class Real>
struct precision;

template <class Real>
struct tracked {
    Real value{};
    double error = 0.0;
};

namespace tracked_detail {

inline constexpr double widen = 1.0 + 0x1p-48;
inline constexpr double tiny = 0x1p-960;
inline constexpr double infinite = std::numeric_limits<double>::infinity();

inline double bound(double sum) { return std::isnan(sum) ? infinite : sum * widen + tiny; }

}  // namespace tracked_detail

template <class Real>
double magnitude(const tracked<Real>& x) {
    return std::fabs(precision<Real>::to_double(x.value));
}

// An exact binary64 input.
template <class Real>
tracked<Real> exact(double a) {
    return {precision<Real>::from_double(a), 0.0};
}

// A constant given as an expansion of binary64 pieces (the exact value to
// within RELATIVE of its magnitude).
template <class Real, int Pieces>
tracked<Real> constant(const double (&pieces)[Pieces], double relative) {
    Real value = precision<Real>::from_double(pieces[0]);
    for (int i = 1; i < precision<Real>::pieces && i < Pieces; ++i) {
        value = value + precision<Real>::from_double(pieces[i]);
    }
    const double rest = precision<Real>::pieces < Pieces ? std::fabs(pieces[precision<Real>::pieces]) * 2.0 : 0.0;
    return {value, tracked_detail::bound(rest + relative * std::fabs(pieces[0]))};
}

// Zero with no error: an operation with it is exact (x + 0, x * 0, 0 / y),
// and charges nothing, so that an exact zero stays one.
template <class Real>
bool exact_zero(const tracked<Real>& x) {
    return x.error == 0.0 && precision<Real>::to_double(x.value) == 0.0;
}

template <class Real>
tracked<Real> operator-(const tracked<Real>& x) {
    return {-x.value, x.error};
}

template <class Real>
tracked<Real> operator+(const tracked<Real>& x, const tracked<Real>& y) {
    if (exact_zero(x)) {
        return y;
    }
    if (exact_zero(y)) {
        return x;
    }
    const double rounding = precision<Real>::add_unit * (magnitude(x) + magnitude(y));
    return {x.value + y.value, tracked_detail::bound(x.error + y.error + rounding)};
}

template <class Real>
tracked<Real> operator-(const tracked<Real>& x, const tracked<Real>& y) {
    return x + -y;
}

template <class Real>
tracked<Real> operator*(const tracked<Real>& x, const tracked<Real>& y) {
    if (exact_zero(x) || exact_zero(y)) {
        return exact<Real>(0.0);
    }
    const double mx = magnitude(x), my = magnitude(y);
    const double propagated = mx * y.error + my * x.error + x.error * y.error;
    return {x.value * y.value, tracked_detail::bound(propagated + precision<Real>::mul_unit * (mx * my))};
}

// By an exact binary64 (an integer, a power of two, a binomial coefficient).
template <class Real>
tracked<Real> operator*(const tracked<Real>& x, double c) {
    const double mc = std::fabs(c);
    if (exact_zero(x) || c == 0.0) {
        return exact<Real>(0.0);
    }
    return {precision<Real>::times(x.value, c),
            tracked_detail::bound(mc * x.error + precision<Real>::mul_exact_unit * (mc * magnitude(x)))};
}

template <class Real>
tracked<Real> operator/(const tracked<Real>& x, double c) {
    const double mc = std::fabs(c);
    if (exact_zero(x)) {
        return x;
    }
    const tracked<Real> q{precision<Real>::divided(x.value, c), 0.0};
    return {q.value, tracked_detail::bound(x.error / mc + precision<Real>::div_exact_unit * magnitude(q))};
}

template <class Real>
tracked<Real> operator/(const tracked<Real>& x, const tracked<Real>& y) {
    const double my = magnitude(y);
    if (exact_zero(x) && my > y.error) {
        return x;
    }
    const tracked<Real> q{x.value / y.value, 0.0};
    const double mq = magnitude(q);
    if (!(my > y.error)) {
        return {q.value, tracked_detail::infinite};
    }
    const double propagated = (x.error + mq * y.error) / ((my - y.error) * (1.0 - 0x1p-52));
    return {q.value, tracked_detail::bound(propagated + precision<Real>::div_unit * mq)};
}

template <class Real>
tracked<Real> sqrt(const tracked<Real>& x) {
    if (exact_zero(x)) {
        return x;
    }
    const double mx = magnitude(x);
    const Real root = precision<Real>::sqrt(x.value);
    const double mr = std::sqrt(mx);
    // |sqrt(a) - sqrt(b)| = |a - b| / (sqrt a + sqrt b) <= e / sqrt(mx) for
    // exact values within e of mx; with mx = 0 the error is sqrt(e).
    const double propagated = mx > 0.0 ? x.error / (mr * (1.0 - 0x1p-50)) : std::sqrt(x.error) * (1.0 + 0x1p-50);
    return {root, tracked_detail::bound(propagated + precision<Real>::sqrt_unit * mr)};
}

template <class Real>
tracked<Real> scaled_by_power_of_two(const tracked<Real>& x, int k) {
    return {precision<Real>::ldexp(x.value, k), std::ldexp(x.error, k)};
}

// The relative error bound of RESULT rounded to binary64 against the
// exact value: (|rounded - value| + error) / (|value| - error), or
// infinity where the bound does not settle even the magnitude.
template <class Real>
double relative_bound_of_binary64(const tracked<Real>& result, double rounded) {
    const double m = magnitude(result);
    if (std::isnan(rounded) || !std::isfinite(result.error)) {
        return tracked_detail::infinite;
    }
    const double rounding = std::fabs(precision<Real>::to_double(precision<Real>::from_double(rounded) - result.value));
    const double total = (rounding + result.error) * tracked_detail::widen;
    if (total == 0.0) {
        return 0.0;
    }
    if (!(m > result.error)) {
        return tracked_detail::infinite;
    }
    return total / ((m - result.error) * (1.0 - 0x1p-50));
}

}  // namespace quarrix::mathematics
