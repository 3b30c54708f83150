// The fast series evaluation as templates on the real type (see
// series_fast.hpp for what it shares and why the bits are the literal
// ones, and real.hpp for the real type).  The integer-only running
// products come in a SeriesConstants: for binary64 the constant tables
// generated from the literal kernels, for a wider type the same running
// products formed in that type.
#pragma once

#include <cstdint>
#include <memory>

#include "quarrix/core/bessel_generic.hpp"
#include "quarrix/core/coefficients.hpp"
#include "quarrix/core/ipow.hpp"
#include "quarrix/core/p1fn.hpp"
#include "quarrix/core/real.hpp"
#include "quarrix/core/series_fast.hpp"

namespace quarrix::generic {

constexpr std::int32_t SERIES_DSUM_COUNT = 5950;  // (P3, P4, MM) triples of orders up to 20

// The integer-only running products, indexed as the constant tables are.
template <class Real>
struct SeriesConstants {
    Real FACTORIAL[2 * SERIES_MAX_ORDER + 1];
    Real HALF_BINOMIAL[2 * SERIES_MAX_ORDER + 1];
    Real HPROD[2 * SERIES_MAX_ORDER + 1][SERIES_MAX_ORDER + 1];
    Real CPROD_BINOMIAL[2 * SERIES_MAX_ORDER + 1][SERIES_MAX_ORDER + 1];
    Real FN_BINOMIAL_TABLE[2 * SERIES_MAX_ORDER + 2][2 * SERIES_MAX_ORDER + 2];
    std::int32_t DSUM_OFFSET[2 * SERIES_MAX_ORDER + 1][2 * SERIES_MAX_ORDER + 1];
    Real DSUM_VALUES[SERIES_DSUM_COUNT];
};

// The constants formed in Real by the literal running products.
template <class Real>
std::unique_ptr<SeriesConstants<Real>> make_series_constants() {
    using namespace p1fn_detail;
    constexpr int MAX_P = 2 * SERIES_MAX_ORDER;
    auto k = std::make_unique<SeriesConstants<Real>>();
    for (int n = 0; n <= MAX_P; ++n) {
        k->FACTORIAL[n] = factorial<Real>(n);
        k->HALF_BINOMIAL[n] = half_binomial<Real>(n);
        for (int t = 0; t <= SERIES_MAX_ORDER; ++t) {
            k->HPROD[n][t] = times_half_integers(half_binomial<Real>(n), t);
            k->CPROD_BINOMIAL[n][t] = 2 * t <= n && t >= 1 ? cprod_binomial<Real>(n, t) : Real(0);
        }
    }
    for (int nn = 0; nn <= MAX_P + 1; ++nn) {
        for (int kk = 0; kk <= MAX_P + 1; ++kk) {
            k->FN_BINOMIAL_TABLE[nn][kk] = kk <= nn ? FN_BINOMIAL<Real>(nn, kk) : Real(0);
        }
    }
    int next = 0;
    for (int P3 = 0; P3 <= MAX_P; ++P3) {
        for (int P4 = 0; P4 <= MAX_P; ++P4) {
            const bool used = P4 >= (P3 + 1) / 2 && P4 <= P3;
            k->DSUM_OFFSET[P3][P4] = used ? next : -1;
            if (used) {
                for (int MM = MMLO(P3, P4); MM <= P4; ++MM) {
                    k->DSUM_VALUES[next++] = DSUM<Real>(P3, P4, MM);
                }
            }
        }
    }
    return k;
}

constexpr std::int32_t MAX_J = SERIES_MAX_ORDER;
constexpr std::int32_t MAX_P = 2 * MAX_J;       // P2, P3, P4, MM, Q
constexpr std::int32_t MAX_NN = 2 * MAX_J + 1;  // FN orders 1..2J+1

// ------------------------------------------------------------------ FN

// FN(NN) for NN = 1..max_nn, as FN forms each: Z, SQA, SQC and S0 as
// there, BESSELSCALED once per order 0..max_nn-1 (and order 1, which FN(1)
// meets in its last trip), and per NN the sum over K of ((s BINOM) BI) POW
// in ascending K.
template <class Real>
void fn_table(const SeriesConstants<Real>& tables, std::int32_t max_nn, Real A, Real B, Real C, Real X,
              Real* FNV) {
    const Real SQC = RealOps<Real>::sqrt(C);
    const Real SQA = RealOps<Real>::sqrt(A);
    const Real S0 = (B * B) * X;
    const Real Z = BESSEL_ARGUMENT(SQA, SQC, S0);
    Real BI[MAX_NN];  // order NU at index NU
    const std::int32_t top_order = max_nn - 1 > 1 ? max_nn - 1 : 1;
    for (std::int32_t NU = 0; NU <= top_order; ++NU) {
        BI[NU] = generic::besselscaled(NU, Z);
    }
    Real POW[MAX_NN + 1];  // IPOW(SQA/SQC, e) SQA at index e + 1, e = -1..max_nn-1
    for (std::int32_t e = -1; e < max_nn; ++e) {
        POW[e + 1] = IPOW(SQA / SQC, e) * SQA;
    }
    for (std::int32_t NN = 1; NN <= max_nn; ++NN) {
        Real BSUM = 0.0;
        for (std::int32_t K = 0; K <= NN; ++K) {
            const std::int32_t e = NN - K - 1;
            const Real term = ((SIGN_POWER(NN - K) * tables.FN_BINOMIAL_TABLE[NN][K]) * BI[e < 0 ? -e : e]) * POW[e + 1];
            BSUM = term + BSUM;
        }
        FNV[NN] = (IPOW(2.0 / S0, NN) / RealOps<Real>::sqrt(S0)) * (BSUM * 2.0);
    }
}

// ---------------------------------------------------------------- ASUM

// APROD of ASUM for G = 1..max_g: the running product over I < G of
// (((BB/SQC) APROD) (4 - ODD^2)) / (I+1), signed and divided by
// (32 SQC)^G.  The running product for G is the one for G - 1 taken one
// step further.
template <class Real>
void aprod_table(std::int32_t max_g, Real BB, Real SQC, Real* APROD) {
    Real running = 1.0;
    for (std::int32_t G = 1; G <= max_g; ++G) {
        const std::int32_t I = G - 1;
        const Real ODD = 2.0 * static_cast<Real>(I) + 1.0;
        running = (((BB / SQC) * running) * (4.0 - ODD * ODD)) / static_cast<Real>(I + 1);
        APROD[G] = (SIGN_POWER(G) * running) / IPOW(SQC * 32.0, G);
    }
}

// ASUM(P2, t) for P2 = 0..2M and t = ceil(P2/2)..M (the pairs P1FN meets):
// HPROD(P2, t) plus sum_{Q=2..P2} binom(1/2, P2-Q) GSUM(Q, t), where
// GSUM(Q, t) = sum_{G=1..Q/2} ((APROD_G CPROD(Q, G, t-G)) s(Q-2G)) and
// CPROD(Q, G, n) = h-steps n of (B/(SQC sqrt2))^(-2G) binom(Q-G-1, Q-2G).
template <class Real>
struct AsumTable {
    Real value[MAX_P + 1][MAX_J + 1];
};

template <class Real>
void gsum_table(const SeriesConstants<Real>& tables, std::int32_t M, Real B, Real SQC, const Real* APROD,
                Real (*GSUM)[MAX_J + 1]) {
    Real PW[MAX_J + 1];
    for (std::int32_t G = 1; G <= M; ++G) {
        PW[G] = IPOW(B / (SQC * SQRT2), -2 * G);
    }
    for (std::int32_t Q = 2; Q <= 2 * M; ++Q) {
        // CPROD after n half-integer steps for each G, n = 0..M-G (the
        // largest t - G met); the chains of different G run side by side.
        Real CPROD[MAX_J][MAX_J + 1];  // [n][G]
        for (std::int32_t G = 1; G <= Q / 2; ++G) {
            CPROD[0][G] = PW[G] * tables.CPROD_BINOMIAL[Q][G];
        }
        for (std::int32_t n = 1; n < M; ++n) {
            const Real odd = static_cast<Real>(2 * n - 1);
            const std::int32_t last_g = Q / 2 < M - n ? Q / 2 : M - n;
            for (std::int32_t G = 1; G <= last_g; ++G) {
                CPROD[n][G] = (odd * CPROD[n - 1][G]) / 2.0;
            }
        }
        // The sums of all t side by side, each in ascending G.
        Real* sum = GSUM[Q];
        const std::int32_t first_t = (Q + 1) / 2;
        for (std::int32_t t = first_t; t <= M; ++t) {
            sum[t] = 0.0;
        }
        for (std::int32_t G = 1; G <= Q / 2; ++G) {
            const Real sign = SIGN_POWER(Q - 2 * G);
            for (std::int32_t t = first_t; t <= M; ++t) {
                const std::int32_t steps = t - G > 0 ? t - G : 0;
                sum[t] = ((APROD[G] * CPROD[steps][G]) * sign) + sum[t];
            }
        }
    }
}

template <class Real>
void asum_table(const SeriesConstants<Real>& tables, std::int32_t M, Real B, Real C, AsumTable<Real>& asum) {
    const Real BB = B * B;
    const Real SQC = RealOps<Real>::sqrt(C);
    Real APROD[MAX_J + 1] = {};
    aprod_table(M, BB, SQC, APROD);
    Real GSUM[MAX_P + 1][MAX_J + 1];
    gsum_table(tables, M, B, SQC, APROD, GSUM);
    for (std::int32_t P2 = 0; P2 <= 2 * M; ++P2) {
        // The sums of all t side by side, each in ascending Q.
        Real* sum = asum.value[P2];
        const std::int32_t first_t = (P2 + 1) / 2;
        for (std::int32_t t = first_t; t <= M; ++t) {
            sum[t] = tables.HPROD[P2][t];
        }
        for (std::int32_t Q = 2; Q <= P2; ++Q) {
            const Real BPROD = tables.HALF_BINOMIAL[P2 - Q];
            for (std::int32_t t = first_t; t <= M; ++t) {
                sum[t] = (BPROD * GSUM[Q][t]) + sum[t];
            }
        }
    }
}

// ---------------------------------------------------------------- FSUM

// FSUM(d, P3, P4), d = J - R, for P4 = ceil(P3/2)..P3 and
// d = 0..MAX_J - ceil(P3/2), packed with d running fastest, so that the
// values of one (P3, P4) for all orders stand together.
struct FsumLayout {
    std::int32_t start[MAX_P + 1][MAX_P + 1];
    std::int32_t count;
};

constexpr FsumLayout make_fsum_layout() {
    FsumLayout layout{};
    std::int32_t next = 0;
    for (std::int32_t P3 = 0; P3 <= MAX_P; ++P3) {
        for (std::int32_t P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
            layout.start[P3][P4] = next;
            next += MAX_J - (P3 + 1) / 2 + 1;
        }
    }
    layout.count = next;
    return layout;
}

constexpr FsumLayout FSUM_LAYOUT = make_fsum_layout();

// sum_{MM=MMLO..P4} (((-C)^MM FN(NN)) DSUM) / MM!, NN = d + P3 + MM - P4 + 1,
// for all d of one (P3, P4) side by side, each in ascending MM.  The first
// product depends on (MM, NN) only and is formed once per pair.
template <class Real>
void fsum_table(const SeriesConstants<Real>& tables, std::int32_t M, Real C, const Real* FNV, Real* FSUM) {
    const std::int32_t max_nn = 2 * M + 1;
    Real POWER_FN[MAX_P + 1][MAX_NN + 1];  // IPOW(-C, MM) FN(NN)
    for (std::int32_t MM = 0; MM <= 2 * M; ++MM) {
        const Real power = IPOW(-C, MM);
        for (std::int32_t NN = 1; NN <= max_nn; ++NN) {
            POWER_FN[MM][NN] = power * FNV[NN];
        }
    }
    for (std::int32_t P3 = 0; P3 <= 2 * M; ++P3) {
        const std::int32_t last_d = M - (P3 + 1) / 2;
        for (std::int32_t P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
            const std::int32_t low = p1fn_detail::MMLO(P3, P4);
            const Real* dsum = &tables.DSUM_VALUES[tables.DSUM_OFFSET[P3][P4] - low];
            Real* sum = &FSUM[FSUM_LAYOUT.start[P3][P4]];
            for (std::int32_t d = 0; d <= last_d; ++d) {
                sum[d] = 0.0;
            }
            for (std::int32_t MM = low; MM <= P4; ++MM) {
                const Real* power_fn = &POWER_FN[MM][P3 + MM - P4 + 1];  // NN for d = 0, 1, ...
                const Real D = dsum[MM];
                const Real FACT = tables.FACTORIAL[MM];
                for (std::int32_t d = 0; d <= last_d; ++d) {
                    sum[d] = ((power_fn[d] * D) / FACT) + sum[d];
                }
            }
        }
    }
}

// ------------------------------------------------------------------ P1FN

// P1FN(J) for J = 0..M from the tables.  The loops run R, P2, P4 and then
// J innermost, but every J still sees its own terms in the literal order
// (ascending R, then P2, then P4) with the literal grouping; only the
// interleaving of independent sums changes.
template <class Real>
void coefficients_from_tables(const SeriesConstants<Real>& tables, std::int32_t M, Real B, Real SQC,
                              const AsumTable<Real>& asum, const Real* FSUM, Real* Q) {
    Real SQC_POW[MAX_P + 1];  // IPOW(SQC, e) at index MAX_P + e, e = -2M..0
    for (std::int32_t e = -2 * M; e <= 0; ++e) {
        SQC_POW[MAX_P + e] = IPOW(SQC, e);
    }
    Real TOTAL[MAX_J + 1];
    Real SUMR[MAX_J + 1];
    Real SUMP2[MAX_J + 1];
    for (std::int32_t J = 0; J <= M; ++J) {
        TOTAL[J] = 0.0;
    }
    for (std::int32_t R = 0; R <= M; ++R) {
        for (std::int32_t J = R; J <= M; ++J) {
            SUMR[J] = 0.0;
        }
        for (std::int32_t P2 = 0; P2 <= 2 * R; ++P2) {
            const std::int32_t P3 = 2 * R - P2;
            for (std::int32_t J = R; J <= M; ++J) {
                SUMP2[J] = 0.0;
            }
            for (std::int32_t P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
                const Real SCALED_ASUM = SQC_POW[MAX_P + P3 - 2 * P4] * asum.value[P2][P4 - R + P2];
                const Real FACT = tables.FACTORIAL[P3 - P4];
                const Real* F_BLOCK = &FSUM[FSUM_LAYOUT.start[P3][P4]] - R;  // indexed by J = R + d
                for (std::int32_t J = R; J <= M; ++J) {
                    SUMP2[J] = ((SCALED_ASUM * F_BLOCK[J]) / FACT) + SUMP2[J];
                }
            }
            const Real INV_SQC_POW = IPOW(1.0 / SQC, P2);
            for (std::int32_t J = R; J <= M; ++J) {
                SUMR[J] = (INV_SQC_POW * SUMP2[J]) + SUMR[J];
            }
        }
        for (std::int32_t J = R; J <= M; ++J) {
            TOTAL[J] = TOTAL[J] + SUMR[J];
        }
    }
    for (std::int32_t J = 0; J <= M; ++J) {
        const Real SCALED = IPOW(B / SQRT2, 2 * J) * TOTAL[J];
        Q[J] = (B * SCALED) * SQC;
    }
}

// Q[J] = P1FN(J) for J = 0..M, every operation in Real; the working
// tables on the stack.
template <class Real>
void series_coefficients(const SeriesConstants<Real>& tables, std::int32_t M, Real A, Real B, Real C, Real X,
                         Real* Q) {
    Real FNV[MAX_NN + 1];
    fn_table(tables, 2 * M + 1, A, B, C, X, FNV);
    AsumTable<Real> asum;
    asum_table(tables, M, B, C, asum);
    Real FSUM[FSUM_LAYOUT.count];
    fsum_table(tables, M, C, FNV, FSUM);
    coefficients_from_tables(tables, M, B, RealOps<Real>::sqrt(C), asum, FSUM, Q);
}

}  // namespace quarrix::generic

namespace quarrix {

// The constant tables the binary64 evaluation uses (for the tests).
const generic::SeriesConstants<double>& SERIES_BINARY64_CONSTANTS();

}  // namespace quarrix
