#include "core/convolution/dll_rout.hpp"

#include "core/numbers/canonical_nan.hpp"
#include "core/convolution/dll_rout_phases.hpp"
#include "core/numbers/index_limits.hpp"
#include "core/series/p1fn.hpp"
#include "core/series/series.hpp"
#include "core/variants/variants.hpp"

namespace quarrix {

namespace {

// Phases 1 and 2 in the lanes of PRODUCT, phase 3 by whole tables in the
// lanes of SERIES: all orders of K1 and of K2 at once (one table serves
// both when K1 = K2).
double dll_rout_in(series_variant product, series_variant series, std::int32_t N, const double* A, const double* B,
                   const double* C, double W, double X, std::int32_t M, std::int32_t K1, std::int32_t K2) {
    auto tables = [series](std::int32_t order, double a, double b, double c, double x, double* Q) {
        series_coefficients_with(series, order, a, b, c, x, Q);
    };
    auto pair_tables = [series](std::int32_t order, const double* a, const double* b, const double* c, double x,
                                double* Q1, double* Q2) {
        variant_of(series).series_coefficient_pairs(order, a, b, c, x, Q1, Q2);
    };
    return generic::dll_rout_with<double>(variant_of(product).product_of_others, tables, pair_tables, N, A, B, C, W,
                                          X, M, K1, K2);
}

}  // namespace

// Phase 3 as written: each order by its own pair of P1FN calls.  No FN
// order exceeds 2M + 1 <= 41, so no call fails.
void dll_rout_literal(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                      std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES) {
    const double PROD = generic::product_of_others(N, A, B, C, X, K1, K2);
    double Q1[max_order + 1];
    double Q2[max_order + 1];
    for (std::int32_t J = 0; J <= M; ++J) {
        if (!P1FN(J, A[K1 - 1], B[K1 - 1], C[K1 - 1], X, Q1[J]) ||
            !P1FN(J, A[K2 - 1], B[K2 - 1], C[K2 - 1], X, Q2[J])) {
            return;
        }
    }
    *RES = canonical_result(generic::integrated_convolution(Q1, Q2, M, X, PROD, W));
}

void dll_rout_fast_with(series_variant variant, std::int32_t N, const double* A, const double* B, const double* C,
                        double W, double X, std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES) {
    *RES = canonical_result(dll_rout_in(variant, variant, N, A, B, C, W, X, M, K1, K2));
}

// The coefficients always in the processor's lanes; the series tables in
// lanes from the order where they pay.
void dll_rout_fast(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                   std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES) {
    *RES = canonical_result(dll_rout_in(active_series_variant(), series_variant_for(M), N, A, B, C, W, X, M, K1, K2));
}

void dll_rout12_product_with(series_variant variant, std::int32_t N, const double* A, const double* B,
                             const double* C, double X, double* RES) {
    const double PROD = variant_of(variant).product_of_coefficients(N, A, B, C, X);
    *RES = canonical_result(PROD);
}

// One component has no block of lanes: every variant takes the scalar
// coefficient then, so the call goes there without asking the table.
void dll_rout12_product(std::int32_t N, const double* A, const double* B, const double* C, double X, double* RES) {
    if (N < 2) {
        *RES = canonical_result(generic::product_of_coefficients(N, A, B, C, X));
        return;
    }
    dll_rout12_product_with(active_series_variant(), N, A, B, C, X, RES);
}

}  // namespace quarrix
