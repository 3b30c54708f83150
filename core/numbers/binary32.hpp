// Rounding a binary64 value to binary32, as IEEE 754 defines it for every input.
#pragma once

#include <cfloat>
#include <cmath>
#include <limits>

namespace quarrix {

// Round to the nearest binary32 value (ties to even) and widen it back.
// The hardware conversion does exactly this, but C++ leaves a conversion out
// of binary32's range undefined, so that range is settled here: a magnitude
// at or above the midpoint (2 - 2^-24) 2^127 between FLT_MAX and 2^128 rounds
// to infinity (the tie goes to the even neighbour 2^128), anything smaller
// to FLT_MAX at most.
inline double round_to_binary32(double x) {
    constexpr double overflow_midpoint = 0x1.ffffffp127;
    if (std::isnan(x)) {
        return x;
    }
    if (std::fabs(x) >= overflow_midpoint) {
        return std::copysign(std::numeric_limits<double>::infinity(), x);
    }
    if (std::fabs(x) > static_cast<double>(FLT_MAX)) {
        return std::copysign(static_cast<double>(FLT_MAX), x);
    }
    return static_cast<double>(static_cast<float>(x));
}

}  // namespace quarrix
