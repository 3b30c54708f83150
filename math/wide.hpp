// The wide precision of the evaluator: 256-bit binary floating point
// (Boost.Multiprecision's cpp_bin_float, header-only), for the calls whose
// double-double bound is above the target.  Each operation is rounded to
// nearest, within half a unit in 2^-255 (2^-256 relative) of its exact value;
// the units below charge sixteen times that.
#pragma once

#include <boost/multiprecision/cpp_bin_float.hpp>

#include "math/tracked.hpp"

namespace quarrix::mathematics {

using wide_real = boost::multiprecision::number<
    boost::multiprecision::cpp_bin_float<256, boost::multiprecision::digit_base_2>, boost::multiprecision::et_off>;

template <>
struct precision<wide_real> {
    static constexpr double unit = 0x1p-252;
    static constexpr double add_unit = unit;
    static constexpr double mul_unit = unit;
    static constexpr double mul_exact_unit = unit;
    static constexpr double div_exact_unit = unit;
    static constexpr double div_unit = unit;
    static constexpr double sqrt_unit = unit;
    static constexpr double truncation = 0x1p-262;
    static constexpr int pieces = 4;
    static constexpr int bits = 256;

    static wide_real from_double(double a) { return wide_real(a); }
    static double to_double(const wide_real& x) { return x.convert_to<double>(); }
    static wide_real times(const wide_real& x, double c) { return x * c; }
    static wide_real divided(const wide_real& x, double c) { return x / c; }
    static wide_real sqrt(const wide_real& x) { return boost::multiprecision::sqrt(x); }
    static wide_real ldexp(const wide_real& x, int k) { return boost::multiprecision::ldexp(x, k); }
};

}  // namespace quarrix::mathematics
