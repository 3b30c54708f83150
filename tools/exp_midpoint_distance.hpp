// How far e^x lies from the rounding boundary of binary64 nearest it,
// measured with MPFR: |e^x - m| / e^x for m the midpoint between the two
// doubles around e^x; normal results only.  VALUE and MIDPOINT are the
// caller's MPFR variables, of the precision the distance needs (160 bits
// and more).  Shared by the hard-case search (find_exp_hard_cases) and
// the exponential's tests.
#pragma once

#include <mpfr.h>

#include <cmath>
#include <limits>

namespace quarrix::tools {

inline double exp_distance_to_midpoint(double x, mpfr_t value, mpfr_t midpoint) {
    mpfr_set_d(value, x, MPFR_RNDN);
    mpfr_exp(value, value, MPFR_RNDN);
    const double below = mpfr_get_d(value, MPFR_RNDZ);
    const double above = std::nextafter(below, std::numeric_limits<double>::infinity());
    mpfr_set_d(midpoint, below, MPFR_RNDN);
    mpfr_add_d(midpoint, midpoint, above, MPFR_RNDN);
    mpfr_div_2ui(midpoint, midpoint, 1, MPFR_RNDN);
    mpfr_sub(midpoint, midpoint, value, MPFR_RNDN);
    mpfr_div(midpoint, midpoint, value, MPFR_RNDN);
    return std::fabs(mpfr_get_d(midpoint, MPFR_RNDN));
}

}  // namespace quarrix::tools
