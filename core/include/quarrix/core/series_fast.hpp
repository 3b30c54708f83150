// The series coefficients of one component for all orders at once, with
// the bits of the literal P1FN.
//
// The literal P1FN(J) recomputes, for every J and every term, values that
// depend on far fewer indexes than it is given.  Written out:
//   - FN(NN) depends on NN and the component only, and every FN shares the
//     scaled Bessel values of one argument Z: one table FN(1..2M+1);
//   - ASUM depends on P2 and t = P4 - R + P2 only: its HPROD is
//     h(t) binom(1/2, P2), its GSUM for each Q is a function of (Q, t), and
//     the APROD and CPROD running products are prefixes of one another
//     (the value after n steps is the start of the value after n + 1);
//   - FSUM depends on P3, P4 and d = J - R only: NN = d + P3 + MM - P4 + 1;
//   - DSUM, the factorials, the binomials of one half and h(n), CPROD's
//     binomial and FN's binomials depend on integers only and come from
//     constant tables built by the literal running products;
//   - every power takes a handful of exponents, each formed once by IPOW.
// Each value is formed once by the very operations the literal evaluation
// applies to it, and every sum still adds its terms one by one in the
// literal order, so the result is the same to the bit.
#pragma once

#include <cstdint>

namespace quarrix {

// Largest order the fast evaluation holds tables for (DLL_ROUT's M <= 20).
inline constexpr std::int32_t SERIES_MAX_ORDER = 20;

// Q[J] = P1FN(J, A, B, C, X) for J = 0..M, 0 <= M <= SERIES_MAX_ORDER,
// bit for bit.  Q must hold M + 1 values.  No allocation: the working
// tables (about 58 KB) live on the stack.
void SERIES_COEFFICIENTS(std::int32_t M, double A, double B, double C, double X, double* Q);

}  // namespace quarrix
