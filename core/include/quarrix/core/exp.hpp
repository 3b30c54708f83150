// The exponential that every part of the core uses.
#pragma once

#include <cmath>

namespace quarrix {

// e^x in binary64.  All exponentials of the core go through this one place.
inline double EXP(double x) {
    return std::exp(x);
}

}  // namespace quarrix
