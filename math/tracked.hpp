// Running error analysis: a value carried with a bound on its absolute
// error against the exact mathematics, and a binary exponent kept apart.
//
// tracked<Real> stands for value * 2^exponent with |exact - value 2^exponent|
// <= error 2^exponent.  The exponent keeps value and error near 1 (within
// 2^+-window_exponent), so that no intermediate of the evaluator, however
// far beyond binary64's range its true magnitude lies (a product of 101
// coefficients, u^29, the Bessel recurrence started at Z = 1e-300),
// overflows or underflows, and the error-free transformations beneath
// double-double stay exact.  Each operation forms its value in Real and its
// bound from the operands' bounds and the operation's own rounding; in the
// result's scale:
//   x + y   e_x + e_y + g_add (|x| + |y|)
//   x * y   |x| e_y + |y| e_x + e_x e_y + g_mul |x y|
//   x / y   (e_x + |x/y| e_y) / (|y| - e_y) + g_div |x/y|     (needs |y| > e_y)
//   sqrt x  e_x / sqrt|x| + g_sqrt sqrt|x|                    (|x| > 0; sqrt e_x at 0)
// (the square root's term bounds e_x / (sqrt(|x| - e_x) + sqrt|x|) from
// above only while e_x < |x|, and sqrt e_x covers the rest), where g is
// the operation's unit (the proven relative bound with margin,
// precision<Real>).  The magnitudes |x| are those of the computed values as
// binary64, below the exact ones by at most one unit in 2^53, which the
// margin of g covers; the bound itself is formed in binary64 and widened
// by (1 + 2^-48) per operation, more than its own roundings can take away;
// and every operation adds the allowance tiny (2^-960 in the result's
// scale, so at most 2^-700 of its magnitude), which covers what underflow
// can take from the operands' low parts, from an operand aligned to a far
// larger one in a sum, and from the bound's own arithmetic.  A bound that
// overflows, or a division by a quantity not known to be nonzero, gives an
// infinite bound: the evaluator then says it cannot, never less than the
// error.  An exact zero times anything bounded is an exact zero; times an
// operand whose bound is infinite it is unbounded too.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/numbers/error_free.hpp"

namespace quarrix::mathematics {

// What an arithmetic type provides: its units and its operations.
template <class Real>
struct precision;

template <class Real>
struct tracked {
    Real value{};
    double error = 0.0;
    std::int64_t exponent = 0;
};

namespace tracked_detail {

inline constexpr double widen = 1.0 + 0x1p-48;
inline constexpr double tiny = 0x1p-960;
inline constexpr double infinite = std::numeric_limits<double>::infinity();
// Value and error are kept below 2^window_exponent and, unless both are
// smaller, one of them above 2^-window_exponent.
inline constexpr int window_exponent = 256;
// Shifts beyond this take any binary64 to zero or infinity.
inline constexpr std::int64_t shift_limit = 2200;

inline double bound(double sum) { return std::isnan(sum) ? infinite : sum * widen + tiny; }

// 2^k as a binary64, for -1022 <= k <= 1023, from its bits.
inline double power_of_two(int k) {
    const std::uint64_t bits = static_cast<std::uint64_t>(k + 1023) << 52;
    double p;
    std::memcpy(&p, &bits, sizeof p);
    return p;
}

// 2^shift times x for any shift, clamped where the result is 0 or
// infinite; one multiplication (exact, or rounded once as ldexp rounds)
// where 2^shift is a normal binary64.
inline double scaled(double x, std::int64_t shift) {
    if (shift >= -1022 && shift <= 1023) {
        return x * power_of_two(static_cast<int>(shift));
    }
    return std::ldexp(x, static_cast<int>(std::clamp(shift, -shift_limit, shift_limit)));
}

template <class Real>
double scaled_magnitude(const tracked<Real>& x) {
    return std::fabs(precision<Real>::to_double(x.value));
}

// The binary exponent of a binary64 (floor of log2 |x|) from its bits, for
// normal x; smallest_exponent for zero and subnormals, largest_exponent
// for infinities and NaN, both outside every window.
inline constexpr int smallest_exponent = -100000;
inline constexpr int largest_exponent = 100000;
inline int exponent_of(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    return biased == 0 ? smallest_exponent : biased == 0x7ff ? largest_exponent : biased - 1023;
}

template <class Real>
[[gnu::noinline]] tracked<Real> rescaled(const tracked<Real>& x) {
    const double size = std::max(scaled_magnitude(x), x.error);
    if (!(size > 0.0) || !std::isfinite(size)) {
        return x;
    }
    const int k = std::ilogb(size);
    if (k >= -window_exponent && k <= window_exponent) {
        return x;
    }
    const double error = std::ldexp(x.error, -k);
    return {precision<Real>::ldexp(x.value, -k), x.error == 0.0 || k < 0 ? error : error + tiny, x.exponent + k};
}

// The same quantity with value and error near 1: rescaling by a power of
// two is exact inside the window, and outside it only parts below 2^-1022
// of the new scale can be lost, which the allowance tiny of the operation
// that follows covers (the error is rounded up for it here).  Inside the
// window (the common case) nothing is done, decided from the exponent
// fields alone.
template <class Real>
[[gnu::always_inline]] inline tracked<Real> normalized(const tracked<Real>& x) {
    const int k = std::max(precision<Real>::exponent(x.value), exponent_of(x.error));
    if (k >= -window_exponent && k <= window_exponent) {
        return x;
    }
    return rescaled(x);
}

// X on the scale 2^exponent (at or above its own): exact up to what falls
// below 2^-1074 of that scale, covered by the allowance of the operation.
template <class Real>
[[gnu::always_inline]] inline tracked<Real> on_scale(const tracked<Real>& x, std::int64_t exponent) {
    const std::int64_t shift = x.exponent - exponent;
    if (shift == 0) {
        return x;
    }
    // Bits of the value or of its error that fall below 2^-1074: at most tiny.
    const double error = scaled(x.error, shift) + tiny;
    const int clamped = static_cast<int>(std::clamp(shift, -shift_limit, shift_limit));
    return {precision<Real>::ldexp(x.value, clamped), error, exponent};
}

}  // namespace tracked_detail

// |x| as binary64 (0 or infinity beyond its range): for decisions and
// for arguments given as binary64.
template <class Real>
double magnitude(const tracked<Real>& x) {
    return tracked_detail::scaled(tracked_detail::scaled_magnitude(x), x.exponent);
}

// The bound on the absolute error as binary64, rounded up.
template <class Real>
double absolute_error(const tracked<Real>& x) {
    if (x.error == 0.0) {
        return 0.0;
    }
    const double e = tracked_detail::scaled(x.error, x.exponent);
    return e < 0x1p-1000 ? e + 0x1p-1074 : e * tracked_detail::widen;
}

// The bound relative to the magnitude (infinite where the value may be 0).
template <class Real>
double relative_error(const tracked<Real>& x) {
    const double m = tracked_detail::scaled_magnitude(x);
    if (x.error == 0.0) {
        return 0.0;
    }
    return m > x.error ? tracked_detail::bound(x.error / (m - x.error)) : tracked_detail::infinite;
}

// |x| / |y| (x's bound included) as binary64, for comparisons of sizes.
template <class Real>
double magnitude_ratio(const tracked<Real>& x, const tracked<Real>& y) {
    const double mx = tracked_detail::scaled_magnitude(x) + x.error;
    return tracked_detail::scaled(mx / tracked_detail::scaled_magnitude(y), x.exponent - y.exponent);
}

// An exact binary64 input.
template <class Real>
tracked<Real> exact(double a) {
    return tracked_detail::normalized(tracked<Real>{precision<Real>::from_double(a), 0.0, 0});
}

// A value and its absolute error given in binary64.
template <class Real>
tracked<Real> with_error(const Real& value, double error) {
    return tracked_detail::normalized(tracked<Real>{value, error, 0});
}

// A constant given as an expansion of binary64 pieces (the exact value to
// within RELATIVE of its magnitude).  A zero leading piece is an exact zero
// (every piece is the nearest to what the previous leave), and stays one:
// charged the allowance, it would carry an error on its own scale into
// sums of far smaller terms.
template <class Real, int Pieces>
tracked<Real> constant(const double (&pieces)[Pieces], double relative) {
    if (pieces[0] == 0.0) {
        return exact<Real>(0.0);
    }
    Real value = precision<Real>::from_double(pieces[0]);
    for (int i = 1; i < precision<Real>::pieces && i < Pieces; ++i) {
        value = value + precision<Real>::from_double(pieces[i]);
    }
    const double rest = precision<Real>::pieces < Pieces ? std::fabs(pieces[precision<Real>::pieces]) * 2.0 : 0.0;
    return {value, tracked_detail::bound(rest + relative * std::fabs(pieces[0])), 0};
}

// Zero with no error: an operation with it is exact (x + 0, x * 0, 0 / y),
// and charges nothing, so that an exact zero stays one.
template <class Real>
bool exact_zero(const tracked<Real>& x) {
    return x.error == 0.0 && precision<Real>::to_double(x.value) == 0.0;
}

template <class Real>
bool unbounded(const tracked<Real>& x) {
    return !(x.error <= std::numeric_limits<double>::max());
}

template <class Real>
tracked<Real> unbounded_value() {
    return {precision<Real>::from_double(std::nan("")), tracked_detail::infinite, 0};
}

template <class Real>
tracked<Real> operator-(const tracked<Real>& x) {
    return {-x.value, x.error, x.exponent};
}

template <class Real>
[[gnu::always_inline]] inline tracked<Real> operator+(const tracked<Real>& x, const tracked<Real>& y) {
    if (exact_zero(x)) {
        return y;
    }
    if (exact_zero(y)) {
        return x;
    }
    const std::int64_t exponent = std::max(x.exponent, y.exponent);
    const tracked<Real> a = tracked_detail::on_scale(x, exponent), b = tracked_detail::on_scale(y, exponent);
    const double rounding =
        precision<Real>::add_unit * (tracked_detail::scaled_magnitude(a) + tracked_detail::scaled_magnitude(b));
    return tracked_detail::normalized(
        tracked<Real>{a.value + b.value, tracked_detail::bound(a.error + b.error + rounding), exponent});
}

template <class Real>
tracked<Real> operator-(const tracked<Real>& x, const tracked<Real>& y) {
    return x + -y;
}

template <class Real>
[[gnu::always_inline]] inline tracked<Real> operator*(const tracked<Real>& x, const tracked<Real>& y) {
    if (exact_zero(x) || exact_zero(y)) {
        return unbounded(x) || unbounded(y) ? unbounded_value<Real>() : exact<Real>(0.0);
    }
    const double mx = tracked_detail::scaled_magnitude(x), my = tracked_detail::scaled_magnitude(y);
    const double propagated = mx * y.error + my * x.error + x.error * y.error;
    return tracked_detail::normalized(
        tracked<Real>{x.value * y.value, tracked_detail::bound(propagated + precision<Real>::mul_unit * (mx * my)),
                      x.exponent + y.exponent});
}

// By an exact binary64 (an integer, a power of two, a binomial coefficient,
// at most 2^200 in magnitude).
template <class Real>
[[gnu::always_inline]] inline tracked<Real> operator*(const tracked<Real>& x, double c) {
    if (exact_zero(x) || c == 0.0) {
        return unbounded(x) ? unbounded_value<Real>() : exact<Real>(0.0);
    }
    const double mc = std::fabs(c);
    return tracked_detail::normalized(tracked<Real>{
        precision<Real>::times(x.value, c),
        tracked_detail::bound(mc * x.error + precision<Real>::mul_exact_unit * (mc * tracked_detail::scaled_magnitude(x))),
        x.exponent});
}

// By a nonzero exact binary64 of magnitude 2^-200..2^200.
template <class Real>
tracked<Real> operator/(const tracked<Real>& x, double c) {
    if (exact_zero(x)) {
        return x;
    }
    const Real q = precision<Real>::divided(x.value, c);
    const double mq = std::fabs(precision<Real>::to_double(q));
    return tracked_detail::normalized(tracked<Real>{
        q, tracked_detail::bound(x.error / std::fabs(c) + precision<Real>::div_exact_unit * mq), x.exponent});
}

template <class Real>
tracked<Real> operator/(const tracked<Real>& x, const tracked<Real>& y) {
    const double my = tracked_detail::scaled_magnitude(y);
    if (!(my > y.error)) {
        return unbounded_value<Real>();
    }
    if (exact_zero(x)) {
        return x;
    }
    const Real q = x.value / y.value;
    const double mq = std::fabs(precision<Real>::to_double(q));
    const double propagated = (x.error + mq * y.error) / ((my - y.error) * (1.0 - 0x1p-52));
    return tracked_detail::normalized(tracked<Real>{
        q, tracked_detail::bound(propagated + precision<Real>::div_unit * mq), x.exponent - y.exponent});
}

template <class Real>
tracked<Real> sqrt(const tracked<Real>& x) {
    if (exact_zero(x)) {
        return x;
    }
    // An even exponent, so that the root's is an integer: the odd one moves
    // one factor 2 into the value (exact inside the window).
    tracked<Real> even = x;
    if (x.exponent % 2 != 0) {
        even = {precision<Real>::ldexp(x.value, 1), x.error * 2.0, x.exponent - 1};
    }
    const double mx = tracked_detail::scaled_magnitude(even);
    const Real root = precision<Real>::sqrt(even.value);
    const double mr = std::sqrt(mx);
    // |sqrt(a) - sqrt(b)| = |a - b| / (sqrt a + sqrt b) <= e / sqrt(mx) for
    // exact values within e of mx; with mx = 0 the error is sqrt(e).
    const double propagated =
        mx > 0.0 ? even.error / (mr * (1.0 - 0x1p-50)) : std::sqrt(even.error) * (1.0 + 0x1p-50);
    return tracked_detail::normalized(tracked<Real>{
        root, tracked_detail::bound(propagated + precision<Real>::sqrt_unit * mr), even.exponent / 2});
}

template <class Real>
tracked<Real> scaled_by_power_of_two(const tracked<Real>& x, std::int64_t k) {
    return {x.value, x.error, x.exponent + k};
}

// ------------------------------------------------- rounding to binary64

namespace tracked_detail {

inline std::uint64_t bits_of(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// hi + lo (|lo| <= ulp(hi)) times 2^exponent, rounded once to the nearest
// binary64, ties to even, subnormal and overflowing results included:
// ldexp rounds hi alone correctly; what lo adds can only move the result
// by one step, decided by where hi + lo lies against the half-way point
// between the rounded hi and its neighbour.
inline double nearest_binary64(double hi, double lo, std::int64_t exponent) {
    const double r = scaled(hi, exponent);
    if (!std::isfinite(r) || lo == 0.0) {
        return r;
    }
    if (std::fabs(r) > 0x1p-1022) {
        // Normal: RN(hi + lo) is correctly rounded and at least hi's
        // predecessor, so its scaling stays normal and is exact (or
        // overflows exactly when the result does).
        return scaled(hi + lo, exponent);
    }
    // hi rounded to the grid of r: the remainder hi - back is exact.
    const double back = scaled(r, -exponent);
    const double rest_hi = hi - back;
    const double_double rest = error_free::two_sum(rest_hi, lo);  // s + t: the value's offset from back
    const double s = rest.hi, t = rest.lo;
    const double toward = s > 0.0 || (s == 0.0 && t > 0.0) ? infinite : -infinite;
    const double neighbour = std::nextafter(r, toward);
    const double half = std::fabs(scaled(neighbour, -exponent) - back) / 2.0;  // exact
    const double distance = std::fabs(s);
    if (distance > half || (distance == half && (t != 0.0 ? (t > 0.0) == (s > 0.0) : false))) {
        return neighbour;
    }
    if (distance == half && t == 0.0) {  // a tie: the even one of the two
        return (bits_of(r) & 1) == 0 ? r : neighbour;
    }
    return r;
}

}  // namespace tracked_detail

namespace tracked_detail {

// REST (the value less its leading binary64 hi) rounded to odd: REST
// itself where it is a binary64, else whichever of the two binary64 around
// it has an odd last bit.  hi + that rounds to nearest exactly as hi + REST
// does.  The rounding boundaries near hi (in the window's scale) lie at hi
// plus a power of two, an even binary64 (or at hi itself, in the subnormal
// range), so the odd tail can neither sit on one nor have one between it
// and REST.  Rounding REST to nearest instead can land on a boundary: a
// value 2^-80 units above a midpoint would then be taken for the tie
// itself and rounded to the even side.
template <class Real>
double tail_rounded_to_odd(const Real& rest) {
    const double lo = precision<Real>::to_double(rest);  // one of the two around REST
    const double beyond = precision<Real>::to_double(rest - precision<Real>::from_double(lo));
    if (beyond == 0.0 || (bits_of(lo) & 1) != 0) {
        return lo;
    }
    return std::nextafter(lo, beyond > 0.0 ? infinite : -infinite);
}

}  // namespace tracked_detail

// The binary64 nearest the value (ties to even), by one rounding of the
// whole value: hi and the tail rounded to odd carry every bit that decides.
template <class Real>
double nearest_binary64(const tracked<Real>& x) {
    const double hi = precision<Real>::to_double(x.value);
    if (!std::isfinite(hi)) {
        return hi;
    }
    const double lo = tracked_detail::tail_rounded_to_odd(x.value - precision<Real>::from_double(hi));
    return tracked_detail::nearest_binary64(hi, lo, x.exponent);
}

// Whether every number within the bound of X rounds to the same binary64
// as X's value: then that binary64 is the correctly rounded exact value.
// The interval's ends are formed in Real and widened by more than their
// own rounding, so that they enclose it; rounding is monotone.
template <class Real>
bool rounding_is_decided(const tracked<Real>& x) {
    if (x.error == 0.0) {
        return true;
    }
    if (unbounded(x)) {
        return false;
    }
    const double m = tracked_detail::scaled_magnitude(x);
    const double margin = x.error * tracked_detail::widen + 8.0 * precision<Real>::add_unit * m + tracked_detail::tiny;
    const tracked<Real> low{x.value - precision<Real>::from_double(margin), 0.0, x.exponent};
    const tracked<Real> high{x.value + precision<Real>::from_double(margin), 0.0, x.exponent};
    const double a = nearest_binary64(low), b = nearest_binary64(high);
    return a == b && (a != 0.0 || std::signbit(a) == std::signbit(b));
}

// The relative error bound of ROUNDED (the binary64 of RESULT) against
// the exact value: (|rounded - value| + error) / (|value| - error), or
// infinity where the bound does not settle even the magnitude.
template <class Real>
double relative_bound_of_binary64(const tracked<Real>& result, double rounded) {
    if (std::isnan(rounded) || unbounded(result)) {
        return tracked_detail::infinite;
    }
    if (std::isinf(rounded)) {
        return tracked_detail::infinite;  // beyond binary64's range
    }
    const double m = tracked_detail::scaled_magnitude(result);
    // rounded / 2^exponent: exact, since the value lies in the window
    // (unless rounded is 0, when the difference is the whole value).
    const Real r = precision<Real>::ldexp(precision<Real>::from_double(rounded),
                                          static_cast<int>(std::clamp(-result.exponent, -tracked_detail::shift_limit,
                                                                      tracked_detail::shift_limit)));
    const double rounding = std::fabs(precision<Real>::to_double(r - result.value));
    const double total = (rounding + result.error) * tracked_detail::widen;
    if (total == 0.0) {
        return 0.0;
    }
    if (!(m > result.error)) {
        return tracked_detail::infinite;
    }
    return total / ((m - result.error) * (1.0 - 0x1p-50));
}

// The absolute error bound of ROUNDED (a binary64 standing for RESULT)
// against the exact value, rounded up: (|rounded - value| + error) times
// 2^exponent; infinite where RESULT is unbounded or ROUNDED not finite.
// Where the interval RESULT spans holds zero this is the only bound there
// is: the relative error of any value is then unknown.
template <class Real>
double absolute_bound_of_binary64(const tracked<Real>& result, double rounded) {
    if (!std::isfinite(rounded) || unbounded(result)) {
        return tracked_detail::infinite;
    }
    const Real r = precision<Real>::ldexp(precision<Real>::from_double(rounded),
                                          static_cast<int>(std::clamp(-result.exponent, -tracked_detail::shift_limit,
                                                                      tracked_detail::shift_limit)));
    const double total = (std::fabs(precision<Real>::to_double(r - result.value)) + result.error) * tracked_detail::widen;
    if (total == 0.0) {
        return 0.0;
    }
    const double e = tracked_detail::scaled(total, result.exponent);
    return e < 0x1p-1000 ? e + 0x1p-1074 : e * tracked_detail::widen;
}

// Whether the interval RESULT spans is bounded and holds zero: then zero is
// the value to give, with its absolute bound (a relative one does not exist).
template <class Real>
bool bounded_around_zero(const tracked<Real>& result) {
    return !unbounded(result) && !(tracked_detail::scaled_magnitude(result) > result.error);
}

}  // namespace quarrix::mathematics
