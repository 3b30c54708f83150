// The operations the generic kernels need beyond + - * / and comparisons.
//
// The kernels are templates on their real type Real: the libraries instantiate
// them for binary64 only, with the core's correctly rounded exponential; a
// high-precision twin instantiates them for a wider type by specialising
// real_ops for it (every operation then rounds to that type, except the
// binary32 roundings, which define the approximation and stay binary32).
#pragma once

#include <cmath>
#include <limits>

#include "core/numbers/binary32.hpp"
#include "core/exp/exp.hpp"
#include "core/numbers/sqrt.hpp"

namespace quarrix {

template <class Real>
struct real_ops;

template <>
struct real_ops<double> {
    static double sqrt(double x) { return sqrt_binary64(x); }
    static double fabs(double x) { return std::fabs(x); }
    static double exp(double x) { return correctly_rounded_exp(x); }
    static bool isfinite(double x) { return std::isfinite(x); }
    static double round_to_binary32(double x) { return quarrix::round_to_binary32(x); }
    static double nan() { return std::numeric_limits<double>::quiet_NaN(); }
};

}  // namespace quarrix
