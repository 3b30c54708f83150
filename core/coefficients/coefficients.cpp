#include "core/coefficients/coefficients.hpp"

#include <cmath>

#include "core/bessel/bessel.hpp"
#include "core/coefficients/coefficients_scalar.hpp"
#include "core/numbers/ipow.hpp"
#include "core/numbers/sqrt.hpp"

namespace quarrix {
void zero_order_coefficient_binary64(sqrt2pi_placement placement, const double& A, const double& B,
                            const double& C, const double& X, double& RES) {
    RES = generic::zero_order_coefficient(placement, A, B, C, X);
}

bool FN(const std::int32_t& NN, const double& A, const double& B, const double& C, const double& X,
        double& RES) {
    // The first trip reads BI(NN) (order NN-1): beyond the table for NN > 100.
    if (NN > fn_max_order) {
        return false;
    }
    const auto [SQA, SQC, S0, Z] = component_arguments_of(A, B, C, X);
    double BSUM = 0.0;
    // BI(NU+1) holds BESSELSCALED(NU, Z); stored at index NU here.
    double BI[fn_max_order];
    for (std::int32_t K = 0; K <= NN; ++K) {
        const double BINOM = fn_binomial(NN, K);  // rebuilt from 1.0 each trip
        const std::int32_t NU = std::abs(NN - K - 1);
        const double POW = ipow(SQA / SQC, NN - K - 1) * SQA;
        // Order 1 occurs in the trips NN-2 and NN; its value depends on
        // (1, Z) alone, so the last trip reuses the earlier one.
        const bool order_one_again = K == NN && NN >= 2;
        if (!order_one_again) {
            BI[NU] = BESSELSCALED(NU, Z);
        }
        BSUM = (((sign_power(NN - K) * BINOM) * BI[NU]) * POW) + BSUM;
    }
    RES = (ipow(2.0 / S0, NN) / sqrt_binary64(S0)) * (BSUM * 2.0);
    return true;
}

}  // namespace quarrix
