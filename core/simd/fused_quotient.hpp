// The correctly rounded quotient a / b by a divisor known in advance,
// formed with fused multiply-adds instead of the divider, in eight AVX-512
// lanes.  It gives exactly the bits of the division wherever a lies in
// the range stated below; outside it the callers divide.
//
// Why it equals the division (u = 2^-53, no underflow or overflow
// anywhere, which the range below ensures):
//
//  1. The reciprocal as two doubles.  y = RN(1/b) (a division, once per
//     divisor).  e = 1 - b y is a double and the FMA forms it exactly: the
//     remainder of a faithful quotient is a double (Boldo and Daumas,
//     2003), and y is one.  l = RN(e / b).  Then y + l = 1/b + (l - e/b)
//     with |l - e/b| <= u |e/b| <= u^2 / |b|.
//  2. A faithful quotient.  q0 = RN(a y + RN(a l)) (one product, one
//     FMA).  Before the FMA's rounding, a y + RN(a l) differs from a/b by
//     at most |a| (u^2/|b| + u |l|) <= 2 u^2 (1 + u) |a/b|, far below half
//     an ulp of a/b (ulp(x) > u |x|); after it |q0 - a/b| < ulp(a/b): q0
//     is one of the two doubles around a/b.
//  3. One correction.  r = a - b q0 is a double (the same lemma) and the
//     FMA forms it exactly, and q = RN(q0 + r y), one FMA, is RN(a/b):
//     Markstein's theorem (P. Markstein, IBM J. Res. Dev. 34, 1990; also
//     in Muller et al., Handbook of Floating-Point Arithmetic), which
//     needs y within half an ulp of 1/b and q0 faithful, both shown above.
//
// The range: 2^-700 <= |a| <= 2^900 and 1 <= b <= 2^200.  Then q0 >=
// 2^-901; a nonzero e is a multiple of 2^-105, so a nonzero l is at least
// 2^-306 and a l at least 2^-1006; r is a multiple of ulp(b) ulp(q0) >=
// 2^-1005: every value is normal or an exact zero, and b q0 stays far
// from overflow.  A zero a gives +0 for both signs, where the division
// gives a zero of a's sign; a sum that starts at +0 and adds such terms
// is the same either way (x + (+-0) = x for x != 0, and +0 + -0 = +0),
// which is how the callers use it.
//
// tests/lanes/quotient_test.cpp compares it with the division, bit for
// bit, for every factorial divisor the series tables use and random
// divisors, over random and boundary dividends of the whole range.
#pragma once

#include <immintrin.h>

#include "core/simd/simd_vector.hpp"

namespace quarrix::lanes {
inline namespace QUARRIX_LANES_ISA {

// The dividends and divisors the quotient is proven for.
struct fused_quotient_range {
    static constexpr double dividend_low = 0x1p-700;
    static constexpr double dividend_high = 0x1p900;
    static constexpr double divisor_low = 1.0;
    static constexpr double divisor_high = 0x1p200;
};

// 1/b as y + l (step 1).
struct reciprocal_pair {
    double y;
    double l;
};

// Templates on the width, so that the lanes files of narrower sets, which
// include this header too, never compile the AVX-512 and FMA instructions.
template <int Lanes>
inline reciprocal_pair reciprocal_of(double b) {
    static_assert(Lanes == 8, "the fused quotient is formed in AVX-512 lanes only");
    const double y = 1.0 / b;
    // 1 - b y, exact, by the AVX-512 FMA (the set's scalar FMA needs FMA3).
    const __m512d e = _mm512_fnmadd_pd(_mm512_set1_pd(b), _mm512_set1_pd(y), _mm512_set1_pd(1.0));
    return {y, lane_of<Lanes>(e, 0) / b};
}

// RN(a / b) in every lane, for b with the reciprocal pair R (steps 2, 3).
template <int Lanes>
inline vec<Lanes> fused_quotient(vec<Lanes> a, double b, const reciprocal_pair& r) {
    static_assert(Lanes == 8, "the fused quotient is formed in AVX-512 lanes only");
    const __m512d y = _mm512_set1_pd(r.y);
    const __m512d q0 = _mm512_fmadd_pd(a, y, a * r.l);
    const __m512d remainder = _mm512_fnmadd_pd(q0, _mm512_set1_pd(b), a);  // a - b q0, exact
    return _mm512_fmadd_pd(remainder, y, q0);
}

}  // namespace QUARRIX_LANES_ISA
}  // namespace quarrix::lanes
