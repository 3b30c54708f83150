#include "quarrix/core/series_fast.hpp"

#include <cmath>

#include "quarrix/core/bessel.hpp"
#include "quarrix/core/coefficients.hpp"
#include "quarrix/core/ipow.hpp"
#include "quarrix/core/p1fn.hpp"

namespace quarrix {

namespace {

#include "series_tables.inc"

static_assert(TABLE_MAX_J == SERIES_MAX_ORDER, "the constant tables must cover every order");

constexpr std::int32_t MAX_J = SERIES_MAX_ORDER;
constexpr std::int32_t MAX_P = 2 * MAX_J;       // P2, P3, P4, MM, Q
constexpr std::int32_t MAX_NN = 2 * MAX_J + 1;  // FN orders 1..2J+1

// ------------------------------------------------------------------ FN

// FN(NN) for NN = 1..max_nn, as FN forms each: Z, SQA, SQC and S0 as
// there, BESSELSCALED once per order 0..max_nn-1 (and order 1, which FN(1)
// meets in its last trip), and per NN the sum over K of ((s BINOM) BI) POW
// in ascending K.
void fn_table(std::int32_t max_nn, double A, double B, double C, double X, double* FNV) {
    const double SQC = std::sqrt(C);
    const double SQA = std::sqrt(A);
    const double S0 = (B * B) * X;
    const double Z = BESSEL_ARGUMENT(SQA, SQC, S0);
    double BI[MAX_NN];  // order NU at index NU
    const std::int32_t top_order = max_nn - 1 > 1 ? max_nn - 1 : 1;
    for (std::int32_t NU = 0; NU <= top_order; ++NU) {
        BI[NU] = BESSELSCALED(NU, Z);
    }
    double POW[MAX_NN + 1];  // IPOW(SQA/SQC, e) SQA at index e + 1, e = -1..max_nn-1
    for (std::int32_t e = -1; e < max_nn; ++e) {
        POW[e + 1] = IPOW(SQA / SQC, e) * SQA;
    }
    for (std::int32_t NN = 1; NN <= max_nn; ++NN) {
        double BSUM = 0.0;
        for (std::int32_t K = 0; K <= NN; ++K) {
            const std::int32_t e = NN - K - 1;
            const double term = ((SIGN_POWER(NN - K) * FN_BINOMIAL_TABLE[NN][K]) * BI[e < 0 ? -e : e]) * POW[e + 1];
            BSUM = term + BSUM;
        }
        FNV[NN] = (IPOW(2.0 / S0, NN) / std::sqrt(S0)) * (BSUM * 2.0);
    }
}

// ---------------------------------------------------------------- ASUM

// APROD of ASUM for G = 1..max_g: the running product over I < G of
// (((BB/SQC) APROD) (4 - ODD^2)) / (I+1), signed and divided by
// (32 SQC)^G.  The running product for G is the one for G - 1 taken one
// step further.
void aprod_table(std::int32_t max_g, double BB, double SQC, double* APROD) {
    double running = 1.0;
    for (std::int32_t G = 1; G <= max_g; ++G) {
        const std::int32_t I = G - 1;
        const double ODD = 2.0 * static_cast<double>(I) + 1.0;
        running = (((BB / SQC) * running) * (4.0 - ODD * ODD)) / static_cast<double>(I + 1);
        APROD[G] = (SIGN_POWER(G) * running) / IPOW(SQC * 32.0, G);
    }
}

// ASUM(P2, t) for P2 = 0..2M and t = ceil(P2/2)..M (the pairs P1FN meets):
// HPROD(P2, t) plus sum_{Q=2..P2} binom(1/2, P2-Q) GSUM(Q, t), where
// GSUM(Q, t) = sum_{G=1..Q/2} ((APROD_G CPROD(Q, G, t-G)) s(Q-2G)) and
// CPROD(Q, G, n) = h-steps n of (B/(SQC sqrt2))^(-2G) binom(Q-G-1, Q-2G).
struct AsumTable {
    double value[MAX_P + 1][MAX_J + 1];
};

void gsum_table(std::int32_t M, double B, double SQC, const double* APROD, double (*GSUM)[MAX_J + 1]) {
    double PW[MAX_J + 1];
    for (std::int32_t G = 1; G <= M; ++G) {
        PW[G] = IPOW(B / (SQC * SQRT2), -2 * G);
    }
    for (std::int32_t Q = 2; Q <= 2 * M; ++Q) {
        // CPROD after n half-integer steps for each G, n = 0..M-G (the
        // largest t - G met); the chains of different G run side by side.
        double CPROD[MAX_J][MAX_J + 1];  // [n][G]
        for (std::int32_t G = 1; G <= Q / 2; ++G) {
            CPROD[0][G] = PW[G] * CPROD_BINOMIAL[Q][G];
        }
        for (std::int32_t n = 1; n < M; ++n) {
            const double odd = static_cast<double>(2 * n - 1);
            const std::int32_t last_g = Q / 2 < M - n ? Q / 2 : M - n;
            for (std::int32_t G = 1; G <= last_g; ++G) {
                CPROD[n][G] = (odd * CPROD[n - 1][G]) / 2.0;
            }
        }
        // The sums of all t side by side, each in ascending G.
        double* sum = GSUM[Q];
        const std::int32_t first_t = (Q + 1) / 2;
        for (std::int32_t t = first_t; t <= M; ++t) {
            sum[t] = 0.0;
        }
        for (std::int32_t G = 1; G <= Q / 2; ++G) {
            const double sign = SIGN_POWER(Q - 2 * G);
            for (std::int32_t t = first_t; t <= M; ++t) {
                const std::int32_t steps = t - G > 0 ? t - G : 0;
                sum[t] = ((APROD[G] * CPROD[steps][G]) * sign) + sum[t];
            }
        }
    }
}

void asum_table(std::int32_t M, double B, double C, AsumTable& asum) {
    const double BB = B * B;
    const double SQC = std::sqrt(C);
    double APROD[MAX_J + 1];
    aprod_table(M, BB, SQC, APROD);
    double GSUM[MAX_P + 1][MAX_J + 1];
    gsum_table(M, B, SQC, APROD, GSUM);
    for (std::int32_t P2 = 0; P2 <= 2 * M; ++P2) {
        // The sums of all t side by side, each in ascending Q.
        double* sum = asum.value[P2];
        const std::int32_t first_t = (P2 + 1) / 2;
        for (std::int32_t t = first_t; t <= M; ++t) {
            sum[t] = HPROD[P2][t];
        }
        for (std::int32_t Q = 2; Q <= P2; ++Q) {
            const double BPROD = HALF_BINOMIAL[P2 - Q];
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
void fsum_table(std::int32_t M, double C, const double* FNV, double* FSUM) {
    const std::int32_t max_nn = 2 * M + 1;
    double POWER_FN[MAX_P + 1][MAX_NN + 1];  // IPOW(-C, MM) FN(NN)
    for (std::int32_t MM = 0; MM <= 2 * M; ++MM) {
        const double power = IPOW(-C, MM);
        for (std::int32_t NN = 1; NN <= max_nn; ++NN) {
            POWER_FN[MM][NN] = power * FNV[NN];
        }
    }
    for (std::int32_t P3 = 0; P3 <= 2 * M; ++P3) {
        const std::int32_t last_d = M - (P3 + 1) / 2;
        for (std::int32_t P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
            const std::int32_t low = p1fn_detail::MMLO(P3, P4);
            const double* dsum = &DSUM_VALUES[DSUM_OFFSET[P3][P4] - low];
            double* sum = &FSUM[FSUM_LAYOUT.start[P3][P4]];
            for (std::int32_t d = 0; d <= last_d; ++d) {
                sum[d] = 0.0;
            }
            for (std::int32_t MM = low; MM <= P4; ++MM) {
                const double* power_fn = &POWER_FN[MM][P3 + MM - P4 + 1];  // NN for d = 0, 1, ...
                const double D = dsum[MM];
                const double FACT = FACTORIAL[MM];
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
void coefficients_from_tables(std::int32_t M, double B, double SQC, const AsumTable& asum, const double* FSUM,
                              double* Q) {
    double SQC_POW[MAX_P + 1];  // IPOW(SQC, e) at index MAX_P + e, e = -2M..0
    for (std::int32_t e = -2 * M; e <= 0; ++e) {
        SQC_POW[MAX_P + e] = IPOW(SQC, e);
    }
    double TOTAL[MAX_J + 1];
    double SUMR[MAX_J + 1];
    double SUMP2[MAX_J + 1];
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
                const double SCALED_ASUM = SQC_POW[MAX_P + P3 - 2 * P4] * asum.value[P2][P4 - R + P2];
                const double FACT = FACTORIAL[P3 - P4];
                const double* F_BLOCK = &FSUM[FSUM_LAYOUT.start[P3][P4]] - R;  // indexed by J = R + d
                for (std::int32_t J = R; J <= M; ++J) {
                    SUMP2[J] = ((SCALED_ASUM * F_BLOCK[J]) / FACT) + SUMP2[J];
                }
            }
            const double INV_SQC_POW = IPOW(1.0 / SQC, P2);
            for (std::int32_t J = R; J <= M; ++J) {
                SUMR[J] = (INV_SQC_POW * SUMP2[J]) + SUMR[J];
            }
        }
        for (std::int32_t J = R; J <= M; ++J) {
            TOTAL[J] = TOTAL[J] + SUMR[J];
        }
    }
    for (std::int32_t J = 0; J <= M; ++J) {
        const double SCALED = IPOW(B / SQRT2, 2 * J) * TOTAL[J];
        Q[J] = (B * SCALED) * SQC;
    }
}

}  // namespace

void SERIES_COEFFICIENTS(std::int32_t M, double A, double B, double C, double X, double* Q) {
    double FNV[MAX_NN + 1];
    fn_table(2 * M + 1, A, B, C, X, FNV);
    AsumTable asum;
    asum_table(M, B, C, asum);
    double FSUM[FSUM_LAYOUT.count];
    fsum_table(M, C, FNV, FSUM);
    coefficients_from_tables(M, B, std::sqrt(C), asum, FSUM, Q);
}

}  // namespace quarrix
