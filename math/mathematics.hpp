// The evaluator of the mathematics of DLL_ROUT12 and DLL_ROUT: the value
// of the formulas with exact Bessel functions and exact constants, as
// binary64, with a bound on its relative error, and whether that binary64
// is proven to be the exact value correctly rounded (to nearest, ties to
// even).
//
// Each call is evaluated in double-double first; where the bound is above
// target_relative_bound (mathematics_limits.hpp), or where it leaves a
// rounding boundary of binary64 inside the interval it spans, it is
// evaluated again in 256-bit arithmetic (Ziv's strategy, with 256 bits as
// its cap) and the better of the two is returned: the one that decides the
// rounding, else the tighter bound.  A bound above the target after both
// says that the value cannot be settled to it (a result near zero against
// its terms); where even the magnitude is unknown the value is NaN and
// the bound infinite (from Z = 1000 on the Bessel values and the binomial
// sums of the series come from the large-argument expansion, which does
// not cancel, so that large arguments are not such a case).  Where the
// interval of the widest evaluation holds zero (the
// mathematics exactly 0, say) the value is 0 with an infinite relative and
// a finite absolute bound.  Out of the domain (A < 0, C < 0, B = 0, X <= 0, or not finite)
// the mathematics has no real value: NaN with an infinite bound.  A value
// beyond binary64's range is the infinity it rounds to, its bound infinite.
#pragma once

#include <cstdint>

#include "core/numbers/index_limits.hpp"

namespace quarrix::mathematics {

struct result {
    double value = 0.0;
    double bound = 0.0;     // relative, never below the true error
    std::int32_t bits = 0;  // 106 (double-double) or 256: the precision that gave the value
    // Proven: every number the bound allows rounds to value (exact
    // results, zeros, included).
    bool correctly_rounded = false;
    // |value - exact| at most this, rounded up.  Where the evaluation's
    // interval holds zero (a mathematics that is exactly 0, or whose terms
    // cancel to below what the precision keeps) the value is 0, its
    // relative bound infinite, and this is the bound there is.
    double absolute_bound = 0.0;
};

// Valid indexes only (N <= 101).
result evaluate_dll_rout12(std::int32_t N, const double* A, const double* B, const double* C, double X);

// Valid indexes only (N <= 101; M <= 20, and with M >= 0 K1, K2 in 1..101).
result evaluate_dll_rout(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                         std::int32_t M, std::int32_t K1, std::int32_t K2);

// A partial derivative of the mathematics as binary64 (the nearest to the
// evaluated one) with a bound on its relative error that is never below
// the true error; NaN with an infinite bound where the derivative does not
// exist or cannot be bounded (A = 0 or C = 0 at the edge of the domain,
// outside the domain, where the value has none).
struct derivative {
    double value = 0.0;
    double bound = 0.0;
    double absolute_bound = 0.0;  // as result's: the one bound where the value is 0 within its interval
};

// The value (with the bits, bound and certificate of evaluate_*) and its
// partial derivatives with respect to A(i), B(i), C(i) (i = 1..N, at index
// i - 1), X and W (zero for DLL_ROUT12).  The derivatives are evaluated in
// double-double and, where any bound is above target_derivative_bound, in
// 256 bits; each takes the tighter of its two bounds.
struct gradient {
    result value;
    derivative dA[max_components], dB[max_components], dC[max_components];
    derivative dX, dW;
};

void gradient_dll_rout12(std::int32_t N, const double* A, const double* B, const double* C, double X, gradient& out);

void gradient_dll_rout(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                       std::int32_t M, std::int32_t K1, std::int32_t K2, gradient& out);

}  // namespace quarrix::mathematics
