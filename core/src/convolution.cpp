#include "quarrix/core/convolution.hpp"

#include "quarrix/core/canonical_nan.hpp"
#include "quarrix/core/convolution_generic.hpp"
#include "quarrix/core/index_error.hpp"
#include "quarrix/core/p1fn.hpp"
#include "quarrix/core/series_fast.hpp"

namespace quarrix {

namespace {

constexpr std::int32_t MAX_ORDER = 20;  // Q1 and Q2 hold orders 0..20

// The index errors, in the order the phases would meet them: component
// N > 101 in phase 1, then K1 and K2 in the first trip of phase 3, then
// order 21 of Q1/Q2.  No phase is visible outside the call, so they are
// all checked before anything is computed.
bool indexes_valid(std::int32_t N, std::int32_t M, std::int32_t K1, std::int32_t K2) {
    if (N > MAX_COMPONENTS) {
        REPORT_INDEX_ERROR("DLL_ROUT", "N", N, "at most 101");
        return false;
    }
    if (M < 0) {
        return true;  // K1 and K2 are then only compared, never used as indexes
    }
    if (K1 < 1 || K1 > MAX_COMPONENTS) {
        REPORT_INDEX_ERROR("DLL_ROUT", "K1", K1, "1..101");
        return false;
    }
    if (K2 < 1 || K2 > MAX_COMPONENTS) {
        REPORT_INDEX_ERROR("DLL_ROUT", "K2", K2, "1..101");
        return false;
    }
    if (M > MAX_ORDER) {
        REPORT_INDEX_ERROR("DLL_ROUT", "M", M, "at most 20");
        return false;
    }
    return true;
}

}  // namespace

static_assert(MAX_ORDER == SERIES_MAX_ORDER, "the fast tables cover every order DLL_ROUT admits");

// M < 0: no term; +0.0 whatever K1 and K2 are.
void CONVOLUTION_LITERAL(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                         std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES) {
    if (!indexes_valid(N, M, K1, K2)) {
        return;
    }
    const double PROD = generic::product_of_others(N, A, B, C, X, K1, K2);
    // Phase 3: each order by its own pair of calls.
    double Q1[MAX_ORDER + 1];
    double Q2[MAX_ORDER + 1];
    for (std::int32_t J = 0; J <= M; ++J) {
        if (!P1FN(J, A[K1 - 1], B[K1 - 1], C[K1 - 1], X, Q1[J]) ||
            !P1FN(J, A[K2 - 1], B[K2 - 1], C[K2 - 1], X, Q2[J])) {
            return;
        }
    }
    *RES = canonical_result(generic::integrated_convolution(Q1, Q2, M, X, PROD, W));
}

// Phase 3 by whole tables: all orders of K1, then of K2 (one table serves
// both when K1 = K2).  No FN order exceeds 2M + 1 <= 41, so no call fails.
void CONVOLUTION_FAST(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                      std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES) {
    if (!indexes_valid(N, M, K1, K2)) {
        return;
    }
    *RES = canonical_result(generic::convolution_fast(SERIES_BINARY64_CONSTANTS(), N, A, B, C, W, X, M, K1, K2));
}

// ((1.0 P(1)) P(2)) ... P(N): left to right from 1.0, every coefficient
// multiplied in, zero or NaN alike.  Component 102 would lie outside the
// host's arrays; nothing of the call is visible before RES is written, so
// the check comes first.
void PRODUCT_OF_COEFFICIENTS(std::int32_t N, const double* A, const double* B, const double* C, double X,
                             double* RES) {
    if (N > MAX_COMPONENTS) {
        REPORT_INDEX_ERROR("DLL_ROUT12", "N", N, "at most 101");
        return;
    }
    *RES = canonical_result(generic::product_of_coefficients(N, A, B, C, X));
}

}  // namespace quarrix
