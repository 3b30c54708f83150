// The series coefficients of one component for all orders at once, with
// the bits of the literal P1FN, as templates on the real type (core/numbers/real.hpp).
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
//     binomial and FN's binomials depend on integers only and come in a
//     series_constants: for binary64 the constant tables generated from the
//     literal running products, for a wider type the same running products
//     formed in that type;
//   - every power takes a handful of exponents, each formed once by ipow.
// Each value is formed once by the very operations the literal evaluation
// applies to it, and every sum still adds its terms one by one in the
// literal order, so the result is the same to the bit.
#pragma once

#include <cstdint>
#include <memory>

#include "core/bessel/bessel_scalar.hpp"
#include "core/coefficients/coefficients.hpp"
#include "core/numbers/ipow.hpp"
#include "core/numbers/index_limits.hpp"
#include "core/series/series_terms.hpp"
#include "core/series/series_orders.hpp"
#include "core/numbers/real.hpp"

namespace quarrix::generic {

// The (P3, P4, MM) triples the DSUM table holds for orders up to ORDER:
// P3 = 0..2 ORDER, P4 = ceil(P3/2)..P3, MM = lowest_mm(P3, P4)..P4, the
// ranges P1FN's loops run (5950 at order 20).
constexpr std::int32_t dsum_count_for(std::int32_t order) {
    std::int32_t count = 0;
    for (std::int32_t P3 = 0; P3 <= 2 * order; ++P3) {
        for (std::int32_t P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
            count += P4 - series_terms::lowest_mm(P3, P4) + 1;
        }
    }
    return count;
}
constexpr std::int32_t series_dsum_count = dsum_count_for(max_order);
static_assert(series_dsum_count == 5950, "the DSUM table of orders up to 20");

// The integer-only running products, indexed as the constant tables are.
// Aligned beyond any real type's own alignment: the compiler may read the
// tables with aligned vector loads, and a heap copy (the wide twin's) must
// then be aligned too, which 32-bit Windows' malloc (8 bytes) is not.
template <class Real>
struct alignas(64) series_constants {
    Real factorials[2 * max_order + 1];
    Real half_binomials[2 * max_order + 1];
    Real HPROD[2 * max_order + 1][max_order + 1];
    Real cprod_binomials[2 * max_order + 1][max_order + 1];
    Real fn_binomials[2 * max_order + 2][2 * max_order + 2];
    std::int32_t dsum_offset[2 * max_order + 1][2 * max_order + 1];
    Real dsum_values[series_dsum_count];
};

// The magnitudes of the binary64 tables' nonzero DSUM values and of the
// factorials 0! .. 40! (checked against the tables in the series tests):
// what the lanes' fused quotients by the factorials rely on.
struct series_table_magnitudes {
    static constexpr double dsum_low = 1.0;
    static constexpr double dsum_high = 0x1p86;
    static constexpr double factorial_high = 0x1p160;
};

// The constants formed in Real by the literal running products.
template <class Real>
std::unique_ptr<series_constants<Real>> make_series_constants() {
    using namespace series_terms;
    constexpr int max_p = 2 * max_order;
    auto k = std::make_unique<series_constants<Real>>();
    for (int n = 0; n <= max_p; ++n) {
        k->factorials[n] = factorial<Real>(n);
        k->half_binomials[n] = half_binomial<Real>(n);
        for (int t = 0; t <= max_order; ++t) {
            k->HPROD[n][t] = times_half_integers(half_binomial<Real>(n), t);
            k->cprod_binomials[n][t] = 2 * t <= n && t >= 1 ? cprod_binomial<Real>(n, t) : Real(0);
        }
    }
    for (int nn = 0; nn <= max_p + 1; ++nn) {
        for (int kk = 0; kk <= max_p + 1; ++kk) {
            k->fn_binomials[nn][kk] = kk <= nn ? fn_binomial<Real>(nn, kk) : Real(0);
        }
    }
    int next = 0;
    for (int P3 = 0; P3 <= max_p; ++P3) {
        for (int P4 = 0; P4 <= max_p; ++P4) {
            const bool used = P4 >= (P3 + 1) / 2 && P4 <= P3;
            k->dsum_offset[P3][P4] = used ? next : -1;
            if (used) {
                for (int MM = lowest_mm(P3, P4); MM <= P4; ++MM) {
                    k->dsum_values[next++] = dsum_of<Real>(P3, P4, MM);
                }
            }
        }
    }
    return k;
}


// ------------------------------------------------------------------ FN

// FN(NN) for NN = 1..max_nn from the scaled Bessel values BI[NU],
// NU = 0..max_nn-1: per NN the sum over K of ((s BINOM) BI) POW in
// ascending K, then the scale (2/S0)^NN / sqrt(S0).
template <class Real>
void fn_from_bessel_values(const series_constants<Real>& tables, std::int32_t max_nn, Real SQA, Real SQC, Real S0,
                           const Real* BI, Real* FNV) {
    Real POW[max_fn_order + 1];  // ipow(SQA/SQC, e) SQA at index e + 1, e = -1..max_nn-1
    for (std::int32_t e = -1; e < max_nn; ++e) {
        POW[e + 1] = ipow(SQA / SQC, e) * SQA;
    }
    for (std::int32_t NN = 1; NN <= max_nn; ++NN) {
        Real BSUM = 0.0;
        for (std::int32_t K = 0; K <= NN; ++K) {
            const std::int32_t e = NN - K - 1;
            const Real term = ((sign_power(NN - K) * tables.fn_binomials[NN][K]) * BI[e < 0 ? -e : e]) * POW[e + 1];
            BSUM = term + BSUM;
        }
        FNV[NN] = (ipow(2.0 / S0, NN) / real_ops<Real>::sqrt(S0)) * (BSUM * 2.0);
    }
}

// FN(NN) for NN = 1..max_nn, as FN forms each: Z, SQA, SQC and S0 as
// there, BESSELSCALED once per order 0..max_nn-1 (and order 1, which FN(1)
// meets in its last trip), and per NN the sum over K of ((s BINOM) BI) POW
// in ascending K.
template <class Real>
void fn_table(const series_constants<Real>& tables, std::int32_t max_nn, Real A, Real B, Real C, Real X,
              Real* FNV) {
    const auto [SQA, SQC, S0, Z] = component_arguments_of(A, B, C, X);
    Real BI[max_fn_order];  // order NU at index NU
    const std::int32_t top_order = max_nn - 1 > 1 ? max_nn - 1 : 1;
    for (std::int32_t NU = 0; NU <= top_order; ++NU) {
        BI[NU] = generic::scaled_bessel_value(NU, Z);
    }
    fn_from_bessel_values(tables, max_nn, SQA, SQC, S0, BI, FNV);
}

// ---------------------------------------------------------------- ASUM

// sqrt 2, as the steps hold it (binary64) or exactly.
template <class Real>
Real sqrt2_value() {
    if constexpr (exact_bessel_type<Real>) {
        return real_ops<Real>::sqrt2();
    } else {
        return static_cast<Real>(SQRT2);
    }
}

// APROD of ASUM for G = 1..max_g: the running product over I < G of
// (((BB/SQC) APROD) (4 - odd^2)) / (I+1), signed and divided by
// (32 SQC)^G.  The running product for G is the one for G - 1 taken one
// step further.
template <class Real>
void aprod_table(std::int32_t max_g, Real BB, Real SQC, Real* APROD) {
    Real running = 1.0;
    for (std::int32_t G = 1; G <= max_g; ++G) {
        const std::int32_t I = G - 1;
        const Real odd = 2.0 * static_cast<Real>(I) + 1.0;
        running = (((BB / SQC) * running) * (4.0 - odd * odd)) / static_cast<Real>(I + 1);
        APROD[G] = (sign_power(G) * running) / ipow(SQC * 32.0, G);
    }
}

// asum_of(P2, t) for P2 = 0..2M and t = ceil(P2/2)..M (the pairs P1FN meets):
// HPROD(P2, t) plus sum_{Q=2..P2} binom(1/2, P2-Q) GSUM(Q, t), where
// GSUM(Q, t) = sum_{G=1..Q/2} ((aprod_g CPROD(Q, G, t-G)) s(Q-2G)) and
// CPROD(Q, G, n) = h-steps n of (B/(SQC sqrt2))^(-2G) binom(Q-G-1, Q-2G).
template <class Real>
struct asum_values {
    Real value[max_p + 1][max_j + 1];
};

template <class Real>
void gsum_table(const series_constants<Real>& tables, std::int32_t M, Real B, Real SQC, const Real* APROD,
                Real (*GSUM)[max_j + 1]) {
    Real PW[max_j + 1];
    for (std::int32_t G = 1; G <= M; ++G) {
        PW[G] = ipow(B / (SQC * sqrt2_value<Real>()), -2 * G);
    }
    for (std::int32_t Q = 2; Q <= 2 * M; ++Q) {
        // CPROD after n half-integer steps for each G, n = 0..M-G (the
        // largest t - G met); the chains of different G run side by side.
        Real CPROD[max_j][max_j + 1];  // [n][G]
        for (std::int32_t G = 1; G <= Q / 2; ++G) {
            CPROD[0][G] = PW[G] * tables.cprod_binomials[Q][G];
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
            const Real sign = sign_power(Q - 2 * G);
            for (std::int32_t t = first_t; t <= M; ++t) {
                const std::int32_t steps = t - G > 0 ? t - G : 0;
                sum[t] = ((APROD[G] * CPROD[steps][G]) * sign) + sum[t];
            }
        }
    }
}

template <class Real>
void asum_table(const series_constants<Real>& tables, std::int32_t M, Real B, Real C, asum_values<Real>& asum) {
    const Real BB = B * B;
    const Real SQC = real_ops<Real>::sqrt(C);
    Real APROD[max_j + 1] = {};
    aprod_table(M, BB, SQC, APROD);
    Real GSUM[max_p + 1][max_j + 1];
    gsum_table(tables, M, B, SQC, APROD, GSUM);
    for (std::int32_t P2 = 0; P2 <= 2 * M; ++P2) {
        // The sums of all t side by side, each in ascending Q.
        Real* sum = asum.value[P2];
        const std::int32_t first_t = (P2 + 1) / 2;
        for (std::int32_t t = first_t; t <= M; ++t) {
            sum[t] = tables.HPROD[P2][t];
        }
        for (std::int32_t Q = 2; Q <= P2; ++Q) {
            const Real BPROD = tables.half_binomials[P2 - Q];
            for (std::int32_t t = first_t; t <= M; ++t) {
                sum[t] = (BPROD * GSUM[Q][t]) + sum[t];
            }
        }
    }
}

// ---------------------------------------------------------------- FSUM

// fsum_of(d, P3, P4), d = J - R, for P4 = ceil(P3/2)..P3 and
// d = 0..max_j - ceil(P3/2), packed with d running fastest, so that the
// values of one (P3, P4) for all orders stand together.
struct fsum_layout_map {
    std::int32_t start[max_p + 1][max_p + 1];
    std::int32_t count;
};

constexpr fsum_layout_map make_fsum_layout() {
    fsum_layout_map layout{};
    std::int32_t next = 0;
    for (std::int32_t P3 = 0; P3 <= max_p; ++P3) {
        for (std::int32_t P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
            layout.start[P3][P4] = next;
            next += max_j - (P3 + 1) / 2 + 1;
        }
    }
    layout.count = next;
    return layout;
}

constexpr fsum_layout_map fsum_layout = make_fsum_layout();

// sum_{MM=MMLO..P4} (((-C)^MM FN(NN)) DSUM) / MM!, NN = d + P3 + MM - P4 + 1,
// for all d of one (P3, P4) side by side, each in ascending MM.  The first
// product depends on (MM, NN) only and is formed once per pair.
template <class Real>
void fsum_table(const series_constants<Real>& tables, std::int32_t M, Real C, const Real* FNV, Real* FSUM) {
    const std::int32_t max_nn = 2 * M + 1;
    Real power_times_fn[max_p + 1][max_fn_order + 1];  // ipow(-C, MM) FN(NN)
    for (std::int32_t MM = 0; MM <= 2 * M; ++MM) {
        const Real power = ipow(-C, MM);
        for (std::int32_t NN = 1; NN <= max_nn; ++NN) {
            power_times_fn[MM][NN] = power * FNV[NN];
        }
    }
    for (std::int32_t P3 = 0; P3 <= 2 * M; ++P3) {
        const std::int32_t last_d = M - (P3 + 1) / 2;
        for (std::int32_t P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
            const std::int32_t low = series_terms::lowest_mm(P3, P4);
            const std::int32_t dsum_base = tables.dsum_offset[P3][P4] - low;  // DSUM(P3, P4, MM) at dsum_base + MM
            Real* sum = &FSUM[fsum_layout.start[P3][P4]];
            for (std::int32_t d = 0; d <= last_d; ++d) {
                sum[d] = 0.0;
            }
            for (std::int32_t MM = low; MM <= P4; ++MM) {
                const Real* power_fn = &power_times_fn[MM][P3 + MM - P4 + 1];  // NN for d = 0, 1, ...
                const Real D = tables.dsum_values[dsum_base + MM];
                const Real FACT = tables.factorials[MM];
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
void coefficients_from_tables(const series_constants<Real>& tables, std::int32_t M, Real B, Real SQC,
                              const asum_values<Real>& asum, const Real* FSUM, Real* Q) {
    Real sqc_pow[max_p + 1];  // ipow(SQC, e) at index max_p + e, e = -2M..0
    for (std::int32_t e = -2 * M; e <= 0; ++e) {
        sqc_pow[max_p + e] = ipow(SQC, e);
    }
    Real TOTAL[max_j + 1];
    Real SUMR[max_j + 1];
    Real SUMP2[max_j + 1];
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
                const Real scaled_asum = sqc_pow[max_p + P3 - 2 * P4] * asum.value[P2][P4 - R + P2];
                const Real FACT = tables.factorials[P3 - P4];
                const std::int32_t fsum_base = fsum_layout.start[P3][P4] - R;  // FSUM(d = J - R) at fsum_base + J
                for (std::int32_t J = R; J <= M; ++J) {
                    SUMP2[J] = ((scaled_asum * FSUM[fsum_base + J]) / FACT) + SUMP2[J];
                }
            }
            const Real inv_sqc_pow = ipow(1.0 / SQC, P2);
            for (std::int32_t J = R; J <= M; ++J) {
                SUMR[J] = (inv_sqc_pow * SUMP2[J]) + SUMR[J];
            }
        }
        for (std::int32_t J = R; J <= M; ++J) {
            TOTAL[J] = TOTAL[J] + SUMR[J];
        }
    }
    for (std::int32_t J = 0; J <= M; ++J) {
        const Real scaled = ipow(B / sqrt2_value<Real>(), 2 * J) * TOTAL[J];
        Q[J] = (B * scaled) * SQC;
    }
}

// Q[J] = P1FN(J) for J = 0..M, every operation in Real; the working
// tables on the stack.
template <class Real>
void series_coefficients(const series_constants<Real>& tables, std::int32_t M, Real A, Real B, Real C, Real X,
                         Real* Q) {
    Real FNV[max_fn_order + 1];
    fn_table(tables, 2 * M + 1, A, B, C, X, FNV);
    asum_values<Real> asum;
    asum_table(tables, M, B, C, asum);
    Real FSUM[fsum_layout.count];
    fsum_table(tables, M, C, FNV, FSUM);
    coefficients_from_tables(tables, M, B, real_ops<Real>::sqrt(C), asum, FSUM, Q);
}

}  // namespace quarrix::generic
