// Quarrix1_3: DLL_ROUT, the integrated convolution of two components' series.
#include "quarrix/Quarrix1_3.h"

#include "quarrix/core/coefficients.hpp"
#include "quarrix/core/index_error.hpp"
#include "quarrix/core/ipow.hpp"
#include "quarrix/core/p1fn.hpp"
#include "quarrix_export.hpp"

namespace {

using quarrix::MAX_COMPONENTS;

constexpr std::int32_t MAX_ORDER = 20;  // Q1 and Q2 hold orders 0..20

// The index errors, in the order the phases would meet them: component
// N > 101 in phase 1, then K1 and K2 in the first trip of phase 3, then
// order 21 of Q1/Q2.  No phase is visible outside the call, so they are
// all checked before anything is computed.
bool indexes_valid(std::int32_t N, std::int32_t M, std::int32_t K1, std::int32_t K2) {
    if (N > MAX_COMPONENTS) {
        quarrix::REPORT_INDEX_ERROR("DLL_ROUT", "N", N, "at most 101");
        return false;
    }
    if (M < 0) {
        return true;  // K1 and K2 are then only compared, never used as indexes
    }
    if (K1 < 1 || K1 > MAX_COMPONENTS) {
        quarrix::REPORT_INDEX_ERROR("DLL_ROUT", "K1", K1, "1..101");
        return false;
    }
    if (K2 < 1 || K2 > MAX_COMPONENTS) {
        quarrix::REPORT_INDEX_ERROR("DLL_ROUT", "K2", K2, "1..101");
        return false;
    }
    if (M > MAX_ORDER) {
        quarrix::REPORT_INDEX_ERROR("DLL_ROUT", "M", M, "at most 20");
        return false;
    }
    return true;
}

// Phases 1 and 2: every component's coefficient, then the product of all
// but K1 and K2 from left to right, starting from 1.0.
double product_of_others(std::int32_t N, const double* A, const double* B, const double* C, double X,
                         std::int32_t K1, std::int32_t K2) {
    double P0[MAX_COMPONENTS];  // P0(I) at element I-1
    for (std::int32_t I = 1; I <= N; ++I) {
        quarrix::COEFP0(A[I - 1], B[I - 1], C[I - 1], X, P0[I - 1]);
    }
    double PROD = 1.0;
    for (std::int32_t I = 1; I <= N; ++I) {
        if (I != K1 && I != K2) {
            PROD = PROD * P0[I - 1];
        }
    }
    return PROD;
}

// Phase 4: sum_K (((X^(K+1)/(K+1)) CONV_K) PROD) W, CONV_K = sum_J Q1(K-J) Q2(J)
// with Q1 read downwards and Q2 upwards.
double integrated_convolution(const double* Q1, const double* Q2, std::int32_t M, double X, double PROD,
                              double W) {
    double RSUM = 0.0;
    for (std::int32_t K = 0; K <= M; ++K) {
        const double XP = quarrix::IPOW(X, K + 1) / static_cast<double>(K + 1);
        double CONV = 0.0;
        for (std::int32_t J = 0; J <= K; ++J) {
            CONV = (Q1[K - J] * Q2[J]) + CONV;
        }
        RSUM = (((XP * CONV) * PROD) * W) + RSUM;
    }
    return RSUM;
}

}  // namespace

extern "C" QUARRIX_EXPORT void QUARRIX_CALL DLL_ROUT(const int32_t* N, const double* A, const double* B,
                                                     const double* C, const double* W, const double* X,
                                                     const int32_t* M, const int32_t* K1, const int32_t* K2,
                                                     double* RES) {
    const std::int32_t count = *N;
    const std::int32_t order = *M;
    const std::int32_t first = *K1;
    const std::int32_t second = *K2;
    if (!indexes_valid(count, order, first, second)) {
        return;
    }
    const double PROD = product_of_others(count, A, B, C, *X, first, second);
    // Phase 3: each order by its own pair of calls.
    double Q1[MAX_ORDER + 1];
    double Q2[MAX_ORDER + 1];
    for (std::int32_t J = 0; J <= order; ++J) {
        if (!quarrix::P1FN(J, A[first - 1], B[first - 1], C[first - 1], *X, Q1[J]) ||
            !quarrix::P1FN(J, A[second - 1], B[second - 1], C[second - 1], *X, Q2[J])) {
            return;
        }
    }
    *RES = integrated_convolution(Q1, Q2, order, *X, PROD, *W);
}
