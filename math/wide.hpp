// The wide precision of the evaluator: 256-bit binary floating point
// (Boost.Multiprecision's cpp_bin_float, header-only), for the calls whose
// double-double bound is above the target or does not decide the rounding
// to binary64.  More bits would buy nothing: the series weights and
// sqrt(2 pi) are stored to 2^-200 and 2^-219.  Each operation is rounded to nearest, within
// half a unit in 2^-(Bits-1) (2^-Bits relative) of its exact value; the
// units below charge sixteen times that.
#pragma once

#include <algorithm>

#include <boost/multiprecision/cpp_bin_float.hpp>

#include "math/tracked.hpp"

namespace quarrix::mathematics {

template <unsigned Bits>
using wide_real_of = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<Bits, boost::multiprecision::digit_base_2>, boost::multiprecision::et_off>;

using wide_real = wide_real_of<256>;

template <unsigned Bits>
struct wide_precision {
    using real = wide_real_of<Bits>;
    static_assert(Bits == 256);
    static constexpr double unit = 0x1p-252;  // 2^(4 - Bits)
    static constexpr double add_unit = unit;
    static constexpr double mul_unit = unit;
    static constexpr double mul_exact_unit = unit;
    static constexpr double div_exact_unit = unit;
    static constexpr double div_unit = unit;
    static constexpr double sqrt_unit = unit;
    // Target of the truncated sums: below what the value keeps.
    static constexpr double truncation = unit * 0x1p-10;
    static constexpr int pieces = 4;
    static constexpr int bits = static_cast<int>(Bits);

    static real from_double(double a) { return real(a); }
    static double to_double(const real& x) { return x.template convert_to<double>(); }
    static real times(const real& x, double c) { return x * c; }
    static real divided(const real& x, double c) { return x / c; }
    static real sqrt(const real& x) { return boost::multiprecision::sqrt(x); }
    static real ldexp(const real& x, int k) { return boost::multiprecision::ldexp(x, k); }
    // The exponent of the leading bit, read from the representation: zero,
    // infinity and NaN keep exponents outside the type's range.
    static int exponent(const real& x) {
        using backend = typename real::backend_type;
        const auto e = x.backend().exponent();
        if (e > backend::max_exponent || e < backend::min_exponent) {
            return x.backend().exponent() == backend::exponent_zero ? tracked_detail::smallest_exponent
                                                                     : tracked_detail::largest_exponent;
        }
        return static_cast<int>(std::clamp<decltype(e)>(e, tracked_detail::smallest_exponent,
                                                        tracked_detail::largest_exponent));
    }
};

template <>
struct precision<wide_real> : wide_precision<256> {};

}  // namespace quarrix::mathematics
