// The exponential in vector lanes: the quick path without FMA of
// core/exp/exp.cpp, step for step in every lane.  Its error bound is the scalar
// quick path's (exp_bounds::quick_log2 in core/exp/exp.hpp): the same
// operations, and a lane the rounding test refuses takes the correctly
// rounded scalar exponential's paths after its quick ones, so every lane
// returns the correctly rounded e^x.
#pragma once

#include <cstring>

#include "core/exp/exp.hpp"
#include "core/simd/simd_vector.hpp"

namespace quarrix::lanes {
inline namespace QUARRIX_LANES_ISA {

// What the reduction's shifted value = shift + K gives: K, 2^scale and the
// table's two parts at j = K mod 256 (scale = (K - j) / 256).
template <int Lanes>
struct reduction_lanes {
    vec<Lanes> K, power, Th, Tl;
};

template <int Lanes>
inline reduction_lanes<Lanes> reduction_of(const exp_detail::quick_path_constants& k, vec<Lanes> shifted) {
    reduction_lanes<Lanes> n;
    n.K = shifted - k.rounding_shift;
    // shifted = shift + K exactly, so its bits are those of the shift plus K.
    long long shift_bits;
    std::memcpy(&shift_bits, &k.rounding_shift, sizeof shift_bits);
    const mask<Lanes> index = bits_of<Lanes>(shifted) - shift_bits;
    const mask<Lanes> j = index & 255;
    n.power = real_of<Lanes>(((index - j) << 44) + (1023LL << 52));  // 2^scale as its bit pattern
    if constexpr (Lanes == 8) {
        __m512i offsets;  // two doubles a row
        const mask<8> doubled = j + j;
        std::memcpy(&offsets, &doubled, sizeof offsets);
        // Every lane gathered (the masked form: GCC 12 warns falsely about
        // the unmasked one's undefined start value).
        n.Th = _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, offsets, &k.table[0][0], 8);
        n.Tl = _mm512_mask_i64gather_pd(_mm512_setzero_pd(), 0xFF, offsets, &k.table[0][1], 8);
    } else if constexpr (Lanes == 4) {
        const __m256i offsets = reinterpret_cast<__m256i>(j + j);  // two doubles a row
        n.Th = _mm256_i64gather_pd(&k.table[0][0], offsets, 8);
        n.Tl = _mm256_i64gather_pd(&k.table[0][1], offsets, 8);
    } else {
        long long rows[2];
        std::memcpy(rows, &j, sizeof rows);
        const double high[most_lanes] = {k.table[rows[0]][0], k.table[rows[1]][0]};
        const double low[most_lanes] = {k.table[rows[0]][1], k.table[rows[1]][1]};
        n.Th = from_lanes<2>(high);
        n.Tl = from_lanes<2>(low);
    }
    return n;
}

// RESULT, with every lane whose rounding test failed (UPPER != LOWER)
// replaced by the scalar exponential's paths after its quick ones.
template <int Lanes>
inline vec<Lanes> with_refused_lanes_decided(vec<Lanes> result, vec<Lanes> upper, vec<Lanes> lower, vec<Lanes> x) {
    const int refused = lane_bits<Lanes>(upper != lower);
    for (int lane = 0; refused != 0 && lane < Lanes; ++lane) {
        if ((refused >> lane) & 1) {
            const double value = exp_detail::exp_after_quick_refusal(lane_of<Lanes>(x, lane));
            std::memcpy(reinterpret_cast<char*>(&result) + sizeof(double) * lane, &value, sizeof value);
        }
    }
    return result;
}

// e^x in eight AVX-512 lanes, finite 0 <= x <= 10: the scalar quick path
// with FMA (quick_sum_with_fma in exp.cpp) step for step, so its bound and
// rounding test hold lane by lane; AVX-512 has the fused multiply-adds
// that the narrower sets may lack.
template <int Lanes>
inline vec<Lanes> exponential_with_fma(const exp_detail::quick_path_constants& k, vec<Lanes> x) {
    static_assert(Lanes == 8, "the FMA form runs in AVX-512 lanes only");
    const reduction_lanes<Lanes> n =
        reduction_of<Lanes>(k, _mm512_fmadd_pd(x, _mm512_set1_pd(k.inv_ln2_256), _mm512_set1_pd(k.rounding_shift)));
    const vec<Lanes> r1 = _mm512_fnmadd_pd(n.K, _mm512_set1_pd(k.ln2_256_nearest), x);  // exact
    const vec<Lanes> rl = n.K * -k.ln2_256_rest;
    const vec<Lanes> square = r1 * r1;
    const vec<Lanes> p = _mm512_fmadd_pd(square, _mm512_fmadd_pd(r1, _mm512_set1_pd(1.0 / 120.0), _mm512_set1_pd(1.0 / 24.0)),
                                         _mm512_fmadd_pd(r1, _mm512_set1_pd(1.0 / 6.0), _mm512_set1_pd(0.5)));
    const vec<Lanes> beyond_linear = _mm512_fmadd_pd(square, p, _mm512_fmadd_pd(rl, r1, rl));
    const vec<Lanes> linear = _mm512_fmadd_pd(n.Th, r1, _mm512_fmadd_pd(n.Tl, r1, n.Tl));
    const vec<Lanes> lo = _mm512_fmadd_pd(n.Th, beyond_linear, linear);
    const vec<Lanes> error = n.Th * k.fma_error;
    const vec<Lanes> upper = n.Th + (lo + error);
    const vec<Lanes> lower = n.Th + (lo - error);
    // Th + lo rounds as upper does where the test certifies (exp.cpp).
    return with_refused_lanes_decided<Lanes>((n.Th + lo) * n.power, upper, lower, x);
}

// e^x in lanes, finite 0 <= x <= 10 (within the quick path's range): with
// eight lanes the quick path with FMA above, else the scalar quick path
// without FMA (exp.cpp) step for step, the table read by a gather (AVX2)
// or lane by lane; a lane its rounding test refuses takes the scalar
// exponential's later paths.
template <int Lanes>
inline vec<Lanes> exponential(const exp_detail::quick_path_constants& k, vec<Lanes> x) {
    if constexpr (Lanes == 8) {
        return exponential_with_fma<Lanes>(k, x);
    } else {
        const reduction_lanes<Lanes> n = reduction_of<Lanes>(k, (x * k.inv_ln2_256) + k.rounding_shift);
        // r = x - K ln(2)/256 as an unnormalised two-sum, as quick_reduced_argument.
        const vec<Lanes> t = x - n.K * k.ln2_256_part1;
        const vec<Lanes> b = -(n.K * k.ln2_256_part2);
        const vec<Lanes> r_hi = t + b;
        const vec<Lanes> b_virtual = r_hi - t;
        const vec<Lanes> a_virtual = r_hi - b_virtual;
        const vec<Lanes> r_lo = ((t - a_virtual) + (b - b_virtual)) - n.K * k.ln2_256_part3;
        // e^r - 1 - r_hi as expm1_beyond_linear, by Estrin's scheme.
        const vec<Lanes> square = r_hi * r_hi;
        const vec<Lanes> low = 0.5 + r_hi * (1.0 / 6.0);
        const vec<Lanes> high = (1.0 / 24.0 + r_hi * (1.0 / 120.0)) + square * (1.0 / 720.0);
        const vec<Lanes> beyond = r_lo + square * (low + square * high);
        const vec<Lanes> expm1 = r_hi + beyond;
        const vec<Lanes> lo = n.Tl + n.Th * expm1;
        const vec<Lanes> error = n.Th * k.error;
        const vec<Lanes> upper = n.Th + (lo + error);
        const vec<Lanes> lower = n.Th + (lo - error);
        return with_refused_lanes_decided<Lanes>(upper * n.power, upper, lower, x);
    }
}

}  // namespace QUARRIX_LANES_ISA
}  // namespace quarrix::lanes
