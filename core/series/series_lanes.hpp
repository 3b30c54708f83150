// The binary64 series tables of core/series/series_scalar.hpp with independent sums in
// vector lanes (core/simd/simd_vector.hpp), each lane given exactly the operations,
// in exactly the order, that the scalar tables apply to its value.  Only
// which values share an instruction changes, so the bits are those of the
// literal P1FN.
//
//   - FSUM: the orders d = J - R in lanes, the sum over MM in a register;
//   - the coefficients: the orders J in lanes, the sums over P4, P2 and R
//     in registers;
//   - GSUM and ASUM: the values of t in lanes, the sums over G and Q in
//     registers (the CPROD chains stored by G, so that the t lanes of one
//     G lie side by side);
//   - FN: its scaled Bessel values of orders 2 and up in lanes
//     (core/bessel/bessel_lanes.hpp), the binomial sums as the scalar tables form them;
//   - with eight lanes, the two singled-out components' FSUM and
//     coefficient sums in one pass, their orders interleaved, and every
//     other FSUM quotient by fused multiply-adds (core/simd/fused_quotient.hpp).
// Every table is padded so that a block of lanes never needs a scalar
// epilogue: the padding lanes compute values nobody reads.  Their
// arithmetic may overflow or divide by zero; the exports mask every
// exception and give the caller's flags back.
//
// Compiled once per instruction set (core/variants/lanes_sse2.cpp,
// core/variants/lanes_avx2.cpp, core/variants/lanes_avx512.cpp); the wider ones
// compile it for their target, so it must be included there after the
// scalar headers and only there with that target.
#pragma once

#include <cstdint>
#include <type_traits>

#include "core/bessel/bessel_lanes.hpp"
#include "core/numbers/ipow.hpp"
#include "core/numbers/sqrt.hpp"
#include "core/series/series_scalar.hpp"
#include "core/simd/fused_quotient.hpp"
#include "core/simd/simd_vector.hpp"

namespace quarrix::lanes {
inline namespace QUARRIX_LANES_ISA {

using generic::series_constants;
using generic::max_j;
using generic::max_p;
using generic::max_fn_order;
using generic::fsum_layout;

// ------------------------------------------------------------------ FN

// fn_table of core/series/series_scalar.hpp with the Bessel values in lanes.
template <int Lanes>
void fn_table(const series_constants<double>& tables, std::int32_t max_nn, double A, double B, double C, double X,
              double* FNV) {
    const auto [SQA, SQC, S0, Z] = component_arguments_of(A, B, C, X);
    double BI[max_fn_order];
    scaled_bessel_orders<Lanes>(max_nn - 1 > 1 ? max_nn - 1 : 1, Z, BI);
    generic::fn_from_bessel_values(tables, max_nn, SQA, SQC, S0, BI, FNV);
}

// ------------------------------------------------------- GSUM and ASUM

constexpr std::int32_t row_pad = 2 * most_lanes;  // a pair of blocks of the most lanes of any instruction set

// Blocks of Lanes that cover COUNT values.  The sums of one row's blocks
// go two at a time (b and b + 1, in registers), so that their chains of
// dependent additions run side by side; a lone last block runs by itself.
template <int Lanes>
constexpr std::int32_t block_count(std::int32_t count) {
    return count > 0 ? (count + Lanes - 1) / Lanes : 0;
}
template <int Lanes>
constexpr std::int32_t max_blocks = block_count<Lanes>(max_j + 1);

struct asum_values {
    double value[max_p + 1][max_j + 1 + row_pad];
};

constexpr std::int32_t cprod_columns = max_j + row_pad;

// GSUM(Q, t) for COUNT blocks of t from T (t <= M counts): sum over G in
// ascending G of ((APROD(G) CPROD(Q, G, t - G)) s(Q - 2G)).  A lane of t
// reads CPROD at row t - G, column G; rows beyond the last one a value
// needs (M - G, for t beyond M) read as that row: those lanes are padding,
// and the chains need not run past the last step that a value needs.  The
// row min(t, M) - G of column G lies min(t, M) cprod_columns - G
// (cprod_columns - 1) elements into the table, so each lane's element is a
// fixed offset of the lane plus a shift of G.
template <int Lanes, int Count>
inline void gsum_blocks(const double* APROD, const double (*CPROD)[cprod_columns], std::int32_t M, std::int32_t Q,
                        std::int32_t t, double* GSUM_Q) {
    const double* flat = &CPROD[0][0];
    std::int32_t offsets[Count][most_lanes];
    for (int c = 0; c < Count; ++c) {
        for (int lane = 0; lane < Lanes; ++lane) {
            const std::int32_t row_plus_g = t + c * Lanes + lane <= M ? t + c * Lanes + lane : M;
            offsets[c][lane] = row_plus_g * cprod_columns;
        }
    }
    vec<Lanes> sum[Count];
    for (int c = 0; c < Count; ++c) {
        sum[c] = broadcast<Lanes>(0.0);
    }
    for (std::int32_t G = 1; G <= Q / 2; ++G) {
        const double sign = sign_power(Q - 2 * G);
        const std::int32_t shift = G - G * cprod_columns;
        for (int c = 0; c < Count; ++c) {
            double column[most_lanes] = {};
            for (int lane = 0; lane < Lanes; ++lane) {
                column[lane] = flat[offsets[c][lane] + shift];
            }
            const vec<Lanes> cprod = from_lanes<Lanes>(column);
            sum[c] = ((APROD[G] * cprod) * sign) + sum[c];
        }
    }
    for (int c = 0; c < Count; ++c) {
        store<Lanes>(&GSUM_Q[t + c * Lanes], sum[c]);
    }
}

// gsum_table of core/series/series_scalar.hpp with the CPROD chains of Lanes values of G
// in lanes (each chain held in a register, one step (odd x) / 2 after the
// other) and the sums over G with the t of one Q in lanes.  GSUM rows are
// padded by row_pad; the padding lanes hold values nobody reads.
template <int Lanes>
void gsum_table(const series_constants<double>& tables, std::int32_t M, double B, double SQC, const double* APROD,
                double (*GSUM)[max_j + 1 + row_pad]) {
    double PW[max_j + 1 + row_pad] = {};
    for (std::int32_t G = 1; G <= M; ++G) {
        PW[G] = ipow(B / (SQC * static_cast<double>(SQRT2)), -2 * G);
    }
    // Q = 2k and 2k + 1 share their G = 1 .. k, so their chains run side by
    // side: twice the independent multiplications per step.
    for (std::int32_t Q0 = 2; Q0 <= 2 * M; Q0 += 2) {
        const std::int32_t pair = Q0 + 1 <= 2 * M ? 2 : 1;
        // CPROD(Q0 + q, G, n) at [q][n][G] for n = 0 .. M - G, the largest
        // step t - G met.
        double CPROD[2][max_j + 1][cprod_columns];
        const std::int32_t last_g = Q0 / 2;
        const std::int32_t g_blocks = block_count<Lanes>(last_g);
        vec<Lanes> chain[2][max_blocks<Lanes>];
        for (std::int32_t b = 0; b < g_blocks; ++b) {
            chain[1][b] = broadcast<Lanes>(0.0);  // stays zero when the pair is one
        }
        for (std::int32_t q = 0; q < pair; ++q) {
            for (std::int32_t b = 0; b < g_blocks; ++b) {
                const std::int32_t G = 1 + b * Lanes;
                double first[most_lanes] = {};
                for (int lane = 0; lane < Lanes; ++lane) {
                    first[lane] =
                        G + lane <= last_g ? PW[G + lane] * tables.cprod_binomials[Q0 + q][G + lane] : 0.0;
                }
                chain[q][b] = from_lanes<Lanes>(first);
                store<Lanes>(&CPROD[q][0][G], chain[q][b]);
            }
        }
        // The chain of block b runs to n = M - G for its first G; the
        // blocks still running at n are the lowest ones.
        std::int32_t running = g_blocks;
        for (std::int32_t n = 1; n <= M - 1; ++n) {
            while (running > 0 && n > M - (1 + (running - 1) * Lanes)) {
                --running;
            }
            const double odd = static_cast<double>(2 * n - 1);
            for (std::int32_t b = 0; b < running; ++b) {
                chain[0][b] = (odd * chain[0][b]) / 2.0;
                chain[1][b] = (odd * chain[1][b]) / 2.0;
                store<Lanes>(&CPROD[0][n][1 + b * Lanes], chain[0][b]);
                store<Lanes>(&CPROD[1][n][1 + b * Lanes], chain[1][b]);
            }
        }
        for (std::int32_t q = 0; q < pair; ++q) {
            // t >= ceil(Q/2) >= G, so the steps t - G are never negative.
            const std::int32_t Q = Q0 + q;
            const std::int32_t first_t = (Q + 1) / 2;
            const std::int32_t t_blocks = block_count<Lanes>(M - first_t + 1);
            std::int32_t b = 0;
            for (; b + 1 < t_blocks; b += 2) {
                gsum_blocks<Lanes, 2>(APROD, CPROD[q], M, Q, first_t + b * Lanes, GSUM[Q]);
            }
            if (b < t_blocks) {
                gsum_blocks<Lanes, 1>(APROD, CPROD[q], M, Q, first_t + b * Lanes, GSUM[Q]);
            }
        }
    }
}

// HPROD(P2, t) for t = first .. first + Lanes - 1, zero beyond the table.
template <int Lanes>
vec<Lanes> hprod_block(const series_constants<double>& tables, std::int32_t P2, std::int32_t first) {
    if (first + Lanes - 1 <= max_j) {
        return load<Lanes>(&tables.HPROD[P2][first]);
    }
    double values[most_lanes] = {};
    for (std::uint32_t lane = 0; lane < Lanes; ++lane) {
        const std::uint32_t t = static_cast<std::uint32_t>(first) + lane;  // first >= 0
        if (t <= static_cast<std::uint32_t>(max_j)) {
            values[lane] = tables.HPROD[P2][t];
        }
    }
    return from_lanes<Lanes>(values);
}

// ASUM(P2, t) for COUNT blocks of t from T: HPROD(P2, t) plus, in
// ascending Q, binom(1/2, P2 - Q) GSUM(Q, t).
template <int Lanes, int Count>
inline void asum_blocks(const series_constants<double>& tables, const double (*GSUM)[max_j + 1 + row_pad],
                        std::int32_t P2, std::int32_t t, double* ASUM_P2) {
    vec<Lanes> sum[Count];
    for (int c = 0; c < Count; ++c) {
        sum[c] = hprod_block<Lanes>(tables, P2, t + c * Lanes);
    }
    for (std::int32_t Q = 2; Q <= P2; ++Q) {
        const double BPROD = tables.half_binomials[P2 - Q];
        for (int c = 0; c < Count; ++c) {
            sum[c] = (BPROD * load<Lanes>(&GSUM[Q][t + c * Lanes])) + sum[c];
        }
    }
    for (int c = 0; c < Count; ++c) {
        store<Lanes>(&ASUM_P2[t + c * Lanes], sum[c]);
    }
}

template <int Lanes>
void asum_table(const series_constants<double>& tables, std::int32_t M, double B, double C, asum_values& asum) {
    const double BB = B * B;
    const double SQC = sqrt_binary64(C);
    double APROD[max_j + 1] = {};
    generic::aprod_table(M, BB, SQC, APROD);
    // Zero where no block writes: a block of ASUM may read a padding lane
    // of GSUM that the blocks of its Q (which start at another t) left.
    double GSUM[max_p + 1][max_j + 1 + row_pad];
    for (std::int32_t Q = 2; Q <= 2 * M; ++Q) {
        for (std::int32_t t = 0; t < max_j + 1 + row_pad; ++t) {
            GSUM[Q][t] = 0.0;
        }
    }
    gsum_table<Lanes>(tables, M, B, SQC, APROD, GSUM);
    for (std::int32_t P2 = 0; P2 <= 2 * M; ++P2) {
        const std::int32_t first_t = (P2 + 1) / 2;
        const std::int32_t t_blocks = block_count<Lanes>(M - first_t + 1);
        std::int32_t b = 0;
        for (; b + 1 < t_blocks; b += 2) {
            asum_blocks<Lanes, 2>(tables, GSUM, P2, first_t + b * Lanes, asum.value[P2]);
        }
        if (b < t_blocks) {
            asum_blocks<Lanes, 1>(tables, GSUM, P2, first_t + b * Lanes, asum.value[P2]);
        }
    }
}

// ---------------------------------------------------------------- FSUM

constexpr std::int32_t fsum_padded_count = fsum_layout.count + row_pad;

constexpr std::int32_t power_columns = max_fn_order + 1 + row_pad;

// The magnitudes of a set of factors: the smallest and largest nonzero
// one, and whether all are finite.
struct factor_magnitudes {
    double low = 0x1p1023;
    double high = 0.0;
    bool finite = true;

    void add(double x) {
        const double m = x < 0 ? -x : x;
        finite = finite && m <= 0x1.fffffffffffffp1023;  // false for NaN too
        if (m != 0.0) {
            low = m < low ? m : low;
            high = m > high ? m : high;
        }
    }
};

// The magnitudes of one component's two factors ipow(-C, MM) and FN(NN).
struct power_fn_magnitudes {
    factor_magnitudes powers;
    factor_magnitudes fn;
};

// ipow(-C, MM) FN(NN) for MM = 0..2M and NN = 1..2M+1, zero beyond up to
// the padding, each given to WRITE(MM, NN, value); the factors'
// magnitudes into MAGNITUDES.
template <class Write>
void power_fn_products(std::int32_t M, double C, const double* FNV, power_fn_magnitudes& magnitudes,
                       Write&& write) {
    const std::int32_t max_nn = 2 * M + 1;
    for (std::int32_t NN = 1; NN <= max_nn; ++NN) {
        magnitudes.fn.add(FNV[NN]);
    }
    for (std::int32_t MM = 0; MM <= 2 * M; ++MM) {
        const double power = ipow(-C, MM);
        magnitudes.powers.add(power);
        for (std::int32_t NN = 1; NN <= max_nn; ++NN) {
            write(MM, NN, power * FNV[NN]);
        }
        for (std::int32_t NN = max_nn + 1; NN <= max_fn_order + row_pad; ++NN) {
            write(MM, NN, 0.0);
        }
    }
}

// Whether every dividend (ipow(-C, MM) FN(NN)) DSUM of the FSUM table is a
// zero or lies in the fused quotient's range: with nonzero |DSUM| in
// [dsum_low, dsum_high], it suffices that the nonzero products of the two
// factors' magnitudes lie in [2 dividend_low / dsum_low, dividend_high /
// (2 dsum_high)], the factors of 2 covering the roundings of the products.
inline bool fsum_dividends_in_range(const power_fn_magnitudes& magnitudes) {
    using range = fused_quotient_range;
    using tables = generic::series_table_magnitudes;
    static_assert(tables::factorial_high <= range::divisor_high, "every factorial divisor within the range");
    const factor_magnitudes& powers = magnitudes.powers;
    const factor_magnitudes& fn = magnitudes.fn;
    if (!powers.finite || !fn.finite) {
        return false;
    }
    if (powers.high == 0.0 || fn.high == 0.0) {
        return true;  // every dividend is a zero
    }
    return powers.low * fn.low >= 2.0 * range::dividend_low / tables::dsum_low &&
           powers.high * fn.high <= range::dividend_high / (2.0 * tables::dsum_high);
}

// The reciprocal pairs of 0! .. (2M)! for the fused quotients of eight
// lanes, where every table passes its range check; none otherwise.
template <int Lanes>
const reciprocal_pair* factorial_reciprocals(const series_constants<double>& tables, std::int32_t M,
                                             bool in_range, reciprocal_pair* reciprocals) {
    if constexpr (Lanes == 8) {
        if (in_range) {
            for (std::int32_t n = 0; n <= 2 * M; ++n) {
                reciprocals[n] = reciprocal_of<Lanes>(tables.factorials[n]);
            }
            return reciprocals;
        }
    }
    return nullptr;
}

// The FSUM blocks of one (P3, P4): where their first factors
// ipow(-C, MM) FN(NN) come from and where their sums go.  One component
// fills all Lanes lanes with its d values.  Two components (eight lanes
// only) share them, four d values each, interleaved: lane 2k holds the
// first's d0 + k and lane 2k + 1 the second's, which packs the orders
// into blocks of four (about 78 % of the lanes used at M = 20, against
// 58 % in blocks of eight) and lets one load fetch both, their tables
// being interleaved alike.  FIRST points at the NN of d = 0 and MM = 0,
// whose row of MM starts MM (power_columns + 1) values further on (pairs
// of values for two components).
template <int Lanes>
struct one_component_rows {
    static constexpr std::int32_t width = Lanes;  // d values per block
    const double* first;
    double* sum;

    vec<Lanes> factor(std::int32_t MM, std::int32_t first_d) const {
        return load<Lanes>(&first[MM * (power_columns + 1) + first_d]);
    }
    void write(std::int32_t first_d, vec<Lanes> value) const { store<Lanes>(&sum[first_d], value); }
};

template <int Lanes>
struct interleaved_rows {
    static_assert(Lanes == 8, "two components share eight lanes");
    static constexpr std::int32_t width = Lanes / 2;
    const double* first;
    double* sum;

    vec<Lanes> factor(std::int32_t MM, std::int32_t first_d) const {
        return load<Lanes>(&first[2 * (MM * (power_columns + 1) + first_d)]);
    }
    void write(std::int32_t first_d, vec<Lanes> value) const { store<Lanes>(&sum[2 * first_d], value); }
};

// One term of FSUM's sum over MM: ((ipow(-C, MM) FN(NN)) DSUM) / MM!
// added to ACC, the quotient by the divider or, with FUSED, by fused
// multiply-adds (core/simd/fused_quotient.hpp), which give the division's bits.
template <int Lanes, bool Fused, class Rows>
inline vec<Lanes> fsum_term(const series_constants<double>& tables, const Rows& rows, std::int32_t MM,
                            std::int32_t dsum_base, std::int32_t first_d, const reciprocal_pair* reciprocals,
                            vec<Lanes> acc) {
    const vec<Lanes> dividend = rows.factor(MM, first_d) * tables.dsum_values[dsum_base + MM];
    const double FACT = tables.factorials[MM];
    if constexpr (Fused) {
        return fused_quotient<Lanes>(dividend, FACT, reciprocals[MM]) + acc;
    } else {
        return (dividend / FACT) + acc;
    }
}

// FSUM(d, P3, P4) for COUNT blocks of d from D0: in ascending MM,
// ((ipow(-C, MM) FN(NN)) DSUM) / MM!, NN = d + P3 + MM - P4 + 1.  The
// divider's throughput bounds these sums; with RECIPROCALS (eight lanes
// only) every other quotient, alternating over MM and the blocks, is
// formed by fused multiply-adds instead, so that the divider and the FMA
// units work side by side.  Each sum still adds its terms in ascending MM.
template <int Lanes, int Count, class Rows>
inline void fsum_blocks(const series_constants<double>& tables, const Rows& rows, std::int32_t low, std::int32_t P4,
                        std::int32_t dsum_base, std::int32_t d0, const reciprocal_pair* reciprocals) {
    vec<Lanes> acc[Count];
    for (int c = 0; c < Count; ++c) {
        acc[c] = broadcast<Lanes>(0.0);
    }
    std::int32_t MM = low;
    if constexpr (Lanes == 8) {
        if (reciprocals != nullptr) {
            for (; MM < P4; MM += 2) {
                for (int c = 0; c < Count; ++c) {
                    const std::int32_t first_d = d0 + c * Rows::width;
                    if (c % 2 == 0) {
                        acc[c] = fsum_term<Lanes, false>(tables, rows, MM, dsum_base, first_d, reciprocals, acc[c]);
                        acc[c] = fsum_term<Lanes, true>(tables, rows, MM + 1, dsum_base, first_d, reciprocals, acc[c]);
                    } else {
                        acc[c] = fsum_term<Lanes, true>(tables, rows, MM, dsum_base, first_d, reciprocals, acc[c]);
                        acc[c] = fsum_term<Lanes, false>(tables, rows, MM + 1, dsum_base, first_d, reciprocals, acc[c]);
                    }
                }
            }
        }
    }
    for (; MM <= P4; ++MM) {
        for (int c = 0; c < Count; ++c) {
            acc[c] = fsum_term<Lanes, false>(tables, rows, MM, dsum_base, d0 + c * Rows::width, reciprocals, acc[c]);
        }
    }
    for (int c = 0; c < Count; ++c) {
        rows.write(d0 + c * Rows::width, acc[c]);
    }
}

// fsum_table of core/series/series_scalar.hpp, the d of one (P3, P4) in lanes, for the
// rows ROWS_OF(P3, P4) gives.  A block ending past the (P3, P4) row writes
// into the next row, which is formed after it, or into the padding at the
// end.
template <int Lanes, class RowsOf>
void fsum_rows(const series_constants<double>& tables, std::int32_t M, RowsOf&& rows_of,
               const reciprocal_pair* reciprocals) {
    for (std::int32_t P3 = 0; P3 <= 2 * M; ++P3) {
        const std::int32_t last_d = M - (P3 + 1) / 2;
        for (std::int32_t P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
            const std::int32_t low = series_terms::lowest_mm(P3, P4);
            const std::int32_t dsum_base = tables.dsum_offset[P3][P4] - low;
            const auto rows = rows_of(P3, P4);
            using rows_type = std::remove_cv_t<decltype(rows)>;
            const std::int32_t d_blocks = block_count<rows_type::width>(last_d + 1);
            std::int32_t b = 0;
            for (; b + 1 < d_blocks; b += 2) {
                fsum_blocks<Lanes, 2>(tables, rows, low, P4, dsum_base, b * rows_type::width, reciprocals);
            }
            if (b < d_blocks) {
                fsum_blocks<Lanes, 1>(tables, rows, low, P4, dsum_base, b * rows_type::width, reciprocals);
            }
        }
    }
}

// The column of the NN of d = 0 in the (P3, P4) row.
constexpr std::int32_t first_nn(std::int32_t P3, std::int32_t P4) { return P3 - P4 + 1; }

template <int Lanes>
void fsum_table(const series_constants<double>& tables, std::int32_t M, double C, const double* FNV, double* FSUM) {
    double power_fn[max_p + 1][power_columns];  // ipow(-C, MM) FN(NN)
    power_fn_magnitudes magnitudes;
    power_fn_products(M, C, FNV, magnitudes,
                      [&](std::int32_t MM, std::int32_t NN, double value) { power_fn[MM][NN] = value; });
    reciprocal_pair storage[max_p + 1] = {};
    const reciprocal_pair* reciprocals =
        factorial_reciprocals<Lanes>(tables, M, fsum_dividends_in_range(magnitudes), storage);
    fsum_rows<Lanes>(tables, M, [&](std::int32_t P3, std::int32_t P4) {
        return one_component_rows<Lanes>{&power_fn[0][first_nn(P3, P4)], &FSUM[fsum_layout.start[P3][P4]]};
    }, reciprocals);
}

// Both components' FSUM tables at once, interleaved: FSUM(d, P3, P4) of
// component k at FSUM[2 (fsum_layout.start[P3][P4] + d) + k].
template <int Lanes>
void fsum_table_pair(const series_constants<double>& tables, std::int32_t M, const double (&C)[2],
                     const double* const (&FNV)[2], double* FSUM) {
    double power_fn[max_p + 1][power_columns][2];  // of component k at [MM][NN][k]
    power_fn_magnitudes magnitudes[2];
    for (int k = 0; k < 2; ++k) {
        power_fn_products(M, C[k], FNV[k], magnitudes[k],
                          [&](std::int32_t MM, std::int32_t NN, double value) { power_fn[MM][NN][k] = value; });
    }
    reciprocal_pair storage[max_p + 1] = {};
    const bool in_range = fsum_dividends_in_range(magnitudes[0]) && fsum_dividends_in_range(magnitudes[1]);
    const reciprocal_pair* reciprocals = factorial_reciprocals<Lanes>(tables, M, in_range, storage);
    fsum_rows<Lanes>(tables, M, [&](std::int32_t P3, std::int32_t P4) {
        return interleaved_rows<Lanes>{&power_fn[0][first_nn(P3, P4)][0], &FSUM[2 * fsum_layout.start[P3][P4]]};
    }, reciprocals);
}

// ------------------------------------------------------------------ P1FN

// One component's powers of SQC for the coefficients: ipow(SQC, e) at
// index max_p + e for e = -2M..0, and ipow(1/SQC, P2).
struct sqc_powers {
    double of_sqc[max_p + 1];
    double of_inverse[max_p + 1];
};

inline void sqc_powers_of(std::int32_t M, double SQC, sqc_powers& powers) {
    for (std::int32_t e = -2 * M; e <= 0; ++e) {
        powers.of_sqc[max_p + e] = ipow(SQC, e);
    }
    for (std::int32_t P2 = 0; P2 <= 2 * M; ++P2) {
        powers.of_inverse[P2] = ipow(1.0 / SQC, P2);
    }
}

// The scaled ASUM of every (P2, P4) the coefficients meet, formed once per
// component: ipow(SQC, P3 - 2 P4) ASUM(P2, P4 - R + P2).  With P3 = 2R - P2
// and P4 = ceil(P3/2) + i, the exponent is -(P2 mod 2) - 2i and the ASUM
// index ceil(P2/2) + i: neither depends on R, so the value of (P2, i)
// serves every R, which only sets how far i runs (to floor(P3/2)).
// SCALED(P2, i, value) receives each.
template <class Scaled>
void scaled_asum_values(std::int32_t M, const sqc_powers& powers, const asum_values& asum, Scaled&& scaled) {
    for (std::int32_t P2 = 0; P2 <= 2 * M; ++P2) {
        const std::int32_t first_t = (P2 + 1) / 2;
        const double* power = &powers.of_sqc[max_p - P2 % 2];  // ipow(SQC, -(P2 mod 2) - 2i) at power[-2i]
        for (std::int32_t i = 0; i <= M - first_t; ++i) {
            scaled(P2, i, power[-2 * i] * asum.value[P2][first_t + i]);
        }
    }
}

// The coefficient blocks of one component in all Lanes lanes, or of two
// (eight lanes only) in four each, as for FSUM: the scaled ASUM of
// (P2, i) in every lane of the component, FSUM at an offset of the FSUM
// layout, ipow(1/SQC, P2), and the totals.
template <int Lanes>
struct one_component_terms {
    static constexpr std::int32_t width = Lanes;
    const double (*scaled)[max_j + 1];  // at [P2][i]
    const sqc_powers* powers;
    const double* FSUM;
    double* TOTAL;

    vec<Lanes> scaled_asum(std::int32_t P2, std::int32_t i) const { return broadcast<Lanes>(scaled[P2][i]); }
    vec<Lanes> fsum(std::int32_t offset) const { return load<Lanes>(&FSUM[offset]); }
    vec<Lanes> inverse_power(std::int32_t P2) const { return broadcast<Lanes>(powers->of_inverse[P2]); }
    void add_to_total(std::int32_t first_j, vec<Lanes> value) const {
        store<Lanes>(&TOTAL[first_j], load<Lanes>(&TOTAL[first_j]) + value);
    }
};

// Two components interleaved as in FSUM: their scaled ASUM, ipow(1/SQC, P2)
// and totals side by side in pairs, which one 128-bit broadcast spreads
// over the lanes.
template <int Lanes>
struct interleaved_terms {
    static_assert(Lanes == 8, "two components share eight lanes");
    static constexpr std::int32_t width = Lanes / 2;
    const double (*scaled)[max_j + 1][2];  // at [P2][i][component]
    const double (*inverse_powers)[2];     // at [P2][component]
    const double* FSUM;                    // interleaved
    double* TOTAL;                         // at [2 J + component]

    vec<Lanes> scaled_asum(std::int32_t P2, std::int32_t i) const { return pair_broadcast<Lanes>(scaled[P2][i]); }
    vec<Lanes> fsum(std::int32_t offset) const { return load<Lanes>(&FSUM[2 * offset]); }
    vec<Lanes> inverse_power(std::int32_t P2) const { return pair_broadcast<Lanes>(inverse_powers[P2]); }
    void add_to_total(std::int32_t first_j, vec<Lanes> value) const {
        store<Lanes>(&TOTAL[2 * first_j], load<Lanes>(&TOTAL[2 * first_j]) + value);
    }
};

// TOTAL(J) + SUMR(J) for COUNT blocks of J from R + D0: SUMR is the sum
// over P2 of ipow(1/SQC, P2) SUMP2, SUMP2 the sum over P4 of
// ((scaled ASUM) FSUM(J - R, P3, P4)) / (P3 - P4)!, each in ascending order.
// With P4 = ceil(P3/2) + i: the FSUM rows of one P3 lie one after the
// other, each max_j - ceil(P3/2) + 1 long, and (P3 - P4)! = (floor(P3/2) - i)!.
template <int Lanes, int Count, class Terms>
inline void coefficient_blocks(const series_constants<double>& tables, std::int32_t R, const Terms& terms,
                               std::int32_t d0) {
    vec<Lanes> SUMR[Count];
    for (int c = 0; c < Count; ++c) {
        SUMR[c] = broadcast<Lanes>(0.0);
    }
    for (std::int32_t P2 = 0; P2 <= 2 * R; ++P2) {
        const std::int32_t P3 = 2 * R - P2;
        const std::int32_t first_p4 = (P3 + 1) / 2;
        const std::int32_t last_i = P3 - first_p4;
        const std::int32_t row_step = max_j - first_p4 + 1;
        const std::int32_t first_offset = fsum_layout.start[P3][first_p4] + d0;
        vec<Lanes> SUMP2[Count];
        for (int c = 0; c < Count; ++c) {
            SUMP2[c] = broadcast<Lanes>(0.0);
        }
        for (std::int32_t i = 0; i <= last_i; ++i) {
            const vec<Lanes> scaled_asum = terms.scaled_asum(P2, i);
            const double FACT = tables.factorials[last_i - i];
            const std::int32_t offset = first_offset + i * row_step;
            for (int c = 0; c < Count; ++c) {
                SUMP2[c] = ((scaled_asum * terms.fsum(offset + c * Terms::width)) / FACT) + SUMP2[c];
            }
        }
        const vec<Lanes> inverse_power = terms.inverse_power(P2);
        for (int c = 0; c < Count; ++c) {
            SUMR[c] = (inverse_power * SUMP2[c]) + SUMR[c];
        }
    }
    for (int c = 0; c < Count; ++c) {
        terms.add_to_total(R + d0 + c * Terms::width, SUMR[c]);
    }
}

// The sums of coefficients_from_tables of core/series/series_scalar.hpp, the J of one
// R in lanes.  FSUM(P3, P4, d) is read for d = J - R <= M - R, never
// beyond what fsum_table wrote: the rows met have ceil(P3/2) <= R.
template <int Lanes, class Terms>
void coefficient_sums(const series_constants<double>& tables, std::int32_t M, const Terms& terms) {
    for (std::int32_t R = 0; R <= M; ++R) {
        const std::int32_t j_blocks = block_count<Terms::width>(M - R + 1);
        std::int32_t b = 0;
        for (; b + 1 < j_blocks; b += 2) {
            coefficient_blocks<Lanes, 2>(tables, R, terms, b * Terms::width);
        }
        if (b < j_blocks) {
            coefficient_blocks<Lanes, 1>(tables, R, terms, b * Terms::width);
        }
    }
}

// Q[J] = (B (ipow(B / sqrt 2, 2J) TOTAL(J))) SQC, TOTAL(J) at TOTAL[STEP J].
inline void coefficients_of_totals(std::int32_t M, double B, double SQC, const double* TOTAL, double* Q,
                                   std::int32_t step = 1) {
    for (std::int32_t J = 0; J <= M; ++J) {
        const double scaled = ipow(B / static_cast<double>(SQRT2), 2 * J) * TOTAL[step * J];
        Q[J] = (B * scaled) * SQC;
    }
}

template <int Lanes>
void coefficients_from_tables(const series_constants<double>& tables, std::int32_t M, double B, double SQC,
                              const asum_values& asum, const double* FSUM, double* Q) {
    sqc_powers powers;
    sqc_powers_of(M, SQC, powers);
    double scaled[max_p + 1][max_j + 1];
    scaled_asum_values(M, powers, asum, [&](std::int32_t P2, std::int32_t i, double value) { scaled[P2][i] = value; });
    double TOTAL[max_j + 1 + row_pad] = {};
    coefficient_sums<Lanes>(tables, M, one_component_terms<Lanes>{scaled, &powers, FSUM, TOTAL});
    coefficients_of_totals(M, B, SQC, TOTAL, Q);
}

// Q[J] = P1FN(J) for J = 0..M with the tables in lanes.
template <int Lanes>
void series_coefficients(const series_constants<double>& tables, std::int32_t M, double A, double B, double C,
                         double X, double* Q) {
    double FNV[max_fn_order + 1];
    fn_table<Lanes>(tables, 2 * M + 1, A, B, C, X, FNV);
    asum_values asum;
    asum_table<Lanes>(tables, M, B, C, asum);
    double FSUM[fsum_padded_count];
    fsum_table<Lanes>(tables, M, C, FNV, FSUM);
    coefficients_from_tables<Lanes>(tables, M, B, sqrt_binary64(C), asum, FSUM, Q);
}

// The same for two components at once (eight lanes): FN and ASUM of each
// in all eight lanes, FSUM and the coefficient sums of both interleaved,
// four lanes each.  Every lane still gets its own value's operations, so Q1 and Q2
// are what series_coefficients gives for each.
template <int Lanes>
void series_coefficients_pair(const series_constants<double>& tables, std::int32_t M, const double (&A)[2],
                              const double (&B)[2], const double (&C)[2], double X, double* const (&Q)[2]) {
    double FNV[2][max_fn_order + 1];
    asum_values asum[2];
    for (int k = 0; k < 2; ++k) {
        fn_table<Lanes>(tables, 2 * M + 1, A[k], B[k], C[k], X, FNV[k]);
        asum_table<Lanes>(tables, M, B[k], C[k], asum[k]);
    }
    double FSUM[2 * fsum_padded_count];
    fsum_table_pair<Lanes>(tables, M, C, {FNV[0], FNV[1]}, FSUM);
    const double SQC[2] = {sqrt_binary64(C[0]), sqrt_binary64(C[1])};
    double scaled[max_p + 1][max_j + 1][2];
    double inverse_powers[max_p + 1][2];
    for (int k = 0; k < 2; ++k) {
        sqc_powers powers;
        sqc_powers_of(M, SQC[k], powers);
        scaled_asum_values(M, powers, asum[k],
                           [&](std::int32_t P2, std::int32_t i, double value) { scaled[P2][i][k] = value; });
        for (std::int32_t P2 = 0; P2 <= 2 * M; ++P2) {
            inverse_powers[P2][k] = powers.of_inverse[P2];
        }
    }
    double TOTAL[2 * (max_j + 1 + row_pad)] = {};
    coefficient_sums<Lanes>(tables, M, interleaved_terms<Lanes>{scaled, inverse_powers, FSUM, TOTAL});
    for (int k = 0; k < 2; ++k) {
        coefficients_of_totals(M, B[k], SQC[k], &TOTAL[k], Q[k], 2);
    }
}

}  // namespace QUARRIX_LANES_ISA
}  // namespace quarrix::lanes
