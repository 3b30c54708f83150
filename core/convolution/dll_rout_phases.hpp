// DLL_ROUT's phases as templates on the real type (core/numbers/real.hpp).  The
// binary64 instantiations are dll_rout_literal's and dll_rout_fast's
// phases; a wider instantiation is the high-precision twin of the call.
#pragma once

#include <cstdint>

#include "core/coefficients/coefficients_scalar.hpp"
#include "core/numbers/ipow.hpp"
#include "core/numbers/index_limits.hpp"
#include "core/series/series_scalar.hpp"

namespace quarrix::generic {

// Phase 4: sum_K (((X^(K+1)/(K+1)) CONV_K) PROD) W, CONV_K = sum_J Q1(K-J) Q2(J)
// with Q1 read downwards and Q2 upwards.
template <class Real>
Real integrated_convolution(const Real* Q1, const Real* Q2, std::int32_t M, Real X, Real PROD, Real W) {
    Real RSUM = 0;
    for (std::int32_t K = 0; K <= M; ++K) {
        const Real XP = ipow(X, K + 1) / static_cast<Real>(K + 1);
        Real CONV = 0;
        for (std::int32_t J = 0; J <= K; ++J) {
            CONV = (Q1[K - J] * Q2[J]) + CONV;
        }
        RSUM = (((XP * CONV) * PROD) * W) + RSUM;
    }
    return RSUM;
}

// The whole call for indexes already checked (N <= 101; M <= 20; K1 and K2
// in 1..101 when M >= 0) with phases 1 and 2 by PRODUCT (product_of_others'
// arguments and value) and phase 3 by SERIES(M, A, B, C, X, Q), which
// writes Q[J] = P1FN(J) for J = 0..M, one table for K1 = K2, and for K1 !=
// K2 by SERIES_PAIR(M, A, B, C, X, Q1, Q2), the same for the two
// components (A[0], B[0], C[0]) and (A[1], B[1], C[1]) at once.
template <class Real, class Product, class Series, class SeriesPair>
Real dll_rout_with(Product&& product, Series&& series, SeriesPair&& series_pair, std::int32_t N, const Real* A,
                   const Real* B, const Real* C, Real W, Real X, std::int32_t M, std::int32_t K1, std::int32_t K2) {
    const Real PROD = product(N, A, B, C, X, K1, K2);
    Real Q1[max_order + 1];
    Real Q2[max_order + 1];
    if (M >= 0) {
        if (K2 == K1) {
            series(M, A[K1 - 1], B[K1 - 1], C[K1 - 1], X, Q1);
            for (std::int32_t J = 0; J <= M; ++J) {
                Q2[J] = Q1[J];
            }
        } else {
            const Real pair_A[2] = {A[K1 - 1], A[K2 - 1]};
            const Real pair_B[2] = {B[K1 - 1], B[K2 - 1]};
            const Real pair_C[2] = {C[K1 - 1], C[K2 - 1]};
            series_pair(M, pair_A, pair_B, pair_C, X, Q1, Q2);
        }
    }
    return integrated_convolution(Q1, Q2, M, X, PROD, W);
}

// The same with the two components' tables one after the other.
template <class Real, class Product, class Series>
Real dll_rout_with(Product&& product, Series&& series, std::int32_t N, const Real* A, const Real* B, const Real* C,
                   Real W, Real X, std::int32_t M, std::int32_t K1, std::int32_t K2) {
    auto one_after_the_other = [&series](std::int32_t order, const Real* a, const Real* b, const Real* c, Real x,
                                         Real* Q1, Real* Q2) {
        series(order, a[0], b[0], c[0], x, Q1);
        series(order, a[1], b[1], c[1], x, Q2);
    };
    return dll_rout_with<Real>(product, series, one_after_the_other, N, A, B, C, W, X, M, K1, K2);
}

// The call with phase 3 by the scalar tables of core/series/series_scalar.hpp (not the
// exported route, which takes the variant table's lanes: convolution/
// dll_rout.cpp); the twin and the reference instantiate it wider.
template <class Real>
Real dll_rout_scalar_tables(const series_constants<Real>& constants, std::int32_t N, const Real* A, const Real* B,
                   const Real* C, Real W, Real X, std::int32_t M, std::int32_t K1, std::int32_t K2) {
    auto tables = [&constants](std::int32_t order, Real a, Real b, Real c, Real x, Real* Q) {
        series_coefficients(constants, order, a, b, c, x, Q);
    };
    return dll_rout_with<Real>(product_of_others<Real>, tables, N, A, B, C, W, X, M, K1, K2);
}

}  // namespace quarrix::generic
