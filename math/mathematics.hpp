// The evaluator of the mathematics of DLL_ROUT12 and DLL_ROUT: the value
// of the formulas with exact Bessel functions and exact constants, as
// binary64, with a bound on its relative error.
//
// Each call is evaluated in double-double first; where the bound is above
// target_relative_bound (mathematics_limits.hpp) it is evaluated again in 256-bit
// arithmetic, and the tighter of the two is returned.  A bound above the
// target after both says that the value cannot be settled to it (a result
// near zero against its terms, an argument out of reach); an infinite bound
// says that not even its magnitude is known.  Out of the domain (A < 0,
// C < 0, B = 0, X <= 0, or not finite) the mathematics has no real value:
// NaN with an infinite bound.
#pragma once

#include <cstdint>

namespace quarrix::mathematics {

struct result {
    double value = 0.0;
    double bound = 0.0;     // relative, never below the true error
    std::int32_t bits = 0;  // 106 (double-double) or 256: the precision that gave the value
};

// Valid indexes only (N <= 101).
result evaluate_dll_rout12(std::int32_t N, const double* A, const double* B, const double* C, double X);

// Valid indexes only (N <= 101; M <= 20, and with M >= 0 K1, K2 in 1..101).
result evaluate_dll_rout(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                         std::int32_t M, std::int32_t K1, std::int32_t K2);

}  // namespace quarrix::mathematics
