// The series coefficient of order J of one component.
//
// RES = B (B/sqrt2)^(2J) sqrt(C) sum_{R=0..J} sum_{P2=0..2R} sum_{P4=ceil(P3/2)..P3}
//       C^(-P2/2) C^(P3/2 - P4) ASUM FSUM / (P3 - P4)!,     P3 = 2R - P2,
//
// where ASUM gathers binomials of one half, half-integer products and the
// terms of the large-argument series of I1 at 4C/B^2, and FSUM gathers
// (-C)^MM FN(NN) DSUM / MM!, DSUM being the MM-th forward difference at 0 of
// L (L+1)...(L+P3-P4-1) binom(2L, 2P4-P3).  Every running product restarts
// from 1 where it is used and every sum adds its new term to the running
// value in increasing index order: these fix the rounding.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/numbers/ipow.hpp"
#include "core/numbers/sqrt.hpp"
#include "core/series/series_terms.hpp"

namespace quarrix {

// P1FN with FN's values taken from fn_of_order(NN, FNV), a callable that
// writes FN of order NN for this component into FNV and returns true (false
// ends the call without writing RES).  The callable sees the orders in the
// order the sum asks for them.
template <class FnOfOrder>
bool p1fn_with(const std::int32_t& J, const double& B, const double& C, FnOfOrder& fn_of_order,
               double& RES) {
    using namespace series_terms;
    const component comp{B, C, B * B, sqrt_binary64(C)};
    double TOTAL = 0.0;
    for (std::int32_t R = 0; R <= J; ++R) {
        double SUMR = 0.0;
        for (std::int32_t P2 = 0; P2 <= 2 * R; ++P2) {
            const std::int32_t P3 = 2 * R - P2;
            double SUMP2 = 0.0;
            for (std::int32_t P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
                const double asum_block = asum_of(comp, R, P2, P4);
                double fsum_block;
                if (!fsum_of(J, C, R, P2, P3, P4, fn_of_order, fsum_block)) {
                    return false;
                }
                const double FACT = factorial(P3 - P4);
                SUMP2 = (((ipow(comp.SQC, P3 - 2 * P4) * asum_block) * fsum_block) / FACT) + SUMP2;
            }
            SUMR = (ipow(1.0 / comp.SQC, P2) * SUMP2) + SUMR;
        }
        TOTAL = TOTAL + SUMR;
    }
    const double scaled = ipow(B / SQRT2, 2 * J) * TOTAL;
    RES = (B * scaled) * comp.SQC;
    return true;
}

// P1FN with FN evaluated once per distinct order in the call (FN depends on
// its order alone here, so the result is the same as calling it every time).
bool P1FN(const std::int32_t& J, const double& A, const double& B, const double& C, const double& X,
          double& RES);

}  // namespace quarrix
