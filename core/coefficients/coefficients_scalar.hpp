// The zero-order coefficient and the products of coefficients (DLL_ROUT12's
// product, DLL_ROUT's phases 1 and 2) as templates on the real type
// (core/numbers/real.hpp); the binary64 instantiations are COEFP0/GAUSSP0 and
// the scalar products, beside their lane forms in core/coefficients/coefficients_lanes.hpp.
#pragma once

#include "core/bessel/bessel_scalar.hpp"
#include "core/coefficients/coefficients.hpp"
#include "core/numbers/index_limits.hpp"

#include <cstdint>

namespace quarrix::generic {

template <class Real>
Real zero_order_coefficient(sqrt2pi_placement placement, Real A, Real B, Real C, Real X) {
    const auto [SQA, SQC, S0, Z] = component_arguments_of(A, B, C, X);
    if (placement == sqrt2pi_placement::after_product && !(Z > static_cast<Real>(asymptotic_switch))) {
        const Real V = modified_bessel_value(Z, 1);
        return (root_two_pi_value<Real>() * ((SQC * V) * static_cast<Real>(2.0))) /
               real_ops<Real>::sqrt(S0);
    }
    const Real T = scaled_bessel_value(1, Z);
    return ((SQC * T) * static_cast<Real>(2.0)) / real_ops<Real>::sqrt(S0);
}

// Phases 1 and 2: every component's coefficient, then the product of all
// but K1 and K2 from left to right, starting from 1.0.
template <class Real>
Real product_of_others(std::int32_t N, const Real* A, const Real* B, const Real* C, Real X, std::int32_t K1,
                       std::int32_t K2) {
    Real P0[max_components];  // P0(I) at element I-1
    for (std::int32_t I = 1; I <= N; ++I) {
        P0[I - 1] = zero_order_coefficient(sqrt2pi_placement::in_scaled_value, A[I - 1], B[I - 1], C[I - 1], X);
    }
    Real PROD = 1;
    for (std::int32_t I = 1; I <= N; ++I) {
        if (I != K1 && I != K2) {
            PROD = PROD * P0[I - 1];
        }
    }
    return PROD;
}

// DLL_ROUT12's product for N <= 101: ((1.0 P(1)) P(2)) ... P(N).
template <class Real>
Real product_of_coefficients(std::int32_t N, const Real* A, const Real* B, const Real* C, Real X) {
    Real PROD = 1;
    for (std::int32_t I = 1; I <= N; ++I) {
        PROD = PROD * zero_order_coefficient(sqrt2pi_placement::after_product, A[I - 1], B[I - 1], C[I - 1], X);
    }
    return PROD;
}

}  // namespace quarrix::generic
