// The zero-order coefficients P0 of several components at once, in vector
// lanes (series_lanes.hpp: vec, load, store), each lane given exactly the
// binary64 operations of zero_order_coefficient in their order:
//   S0 = (B^2) X, Z = ((sqrt(A) 4) sqrt(C)) / S0, and then one of
//   - 0 <= Z < 3.75:  V = (poly_small((Z/3.75)^2) Z) / e^Z,
//   - 3.75 <= Z <= 10: V = ((e^Z / sqrt(Z)) poly_large(3.75/Z)) / e^Z,
//   - 10 < Z < inf:    T = the 12-term expansion of order 1,
// with e^Z by the exponential's quick path in lanes (a lane the rounding
// test does not certify takes the scalar exponential: either way the
// correctly rounded value).  A block of lanes whose arguments do not all
// fall in one of these ranges (or are special: negative, infinite, NaN)
// takes the scalar coefficient lane by lane.  The products then multiply
// in their stated order, one after the other.
//
// Compiled with series_lanes.hpp, once per instruction set.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "quarrix/core/bessel_generic.hpp"
#include "quarrix/core/bessel_tables.hpp"
#include "quarrix/core/coefficient_generic.hpp"
#include "quarrix/core/coefficients.hpp"
#include "quarrix/core/dll_rout_phases.hpp"
#include "quarrix/core/exp.hpp"
#include "quarrix/core/series_lanes.hpp"
#include "quarrix/core/sqrt.hpp"

namespace quarrix::lanes {

// The correctly rounded square root of every lane (SQRTPD).
template <int Lanes>
inline vec<Lanes> square_root(vec<Lanes> v) {
    if constexpr (Lanes == 4) {
        return _mm256_sqrt_pd(v);
    } else {
        return _mm_sqrt_pd(v);
    }
}

template <int Lanes>
inline mask<Lanes> bits_of(vec<Lanes> v) {
    mask<Lanes> bits;
    std::memcpy(&bits, &v, sizeof bits);
    return bits;
}

template <int Lanes>
inline vec<Lanes> real_of(mask<Lanes> bits) {
    vec<Lanes> v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// e^x in lanes, finite 0 <= x <= 10 (within the quick path's range): the
// scalar quick path without FMA (exp.cpp) step for step, the table read by
// a gather (AVX2) or lane by lane; a lane its rounding test refuses takes
// the scalar exponential.
template <int Lanes>
inline vec<Lanes> exponential(const exp_detail::quick_path_constants& k, vec<Lanes> x) {
    const vec<Lanes> shifted = (x * k.inv_ln2_256) + k.rounding_shift;
    const vec<Lanes> K = shifted - k.rounding_shift;
    // shifted = shift + K exactly, so its bits are those of the shift plus K.
    long long shift_bits;
    std::memcpy(&shift_bits, &k.rounding_shift, sizeof shift_bits);
    const mask<Lanes> index = bits_of<Lanes>(shifted) - shift_bits;
    const mask<Lanes> j = index & 255;
    // 2^scale, scale = (K - j) / 256, as its bit pattern.
    const vec<Lanes> power = real_of<Lanes>(((index - j) << 44) + (1023LL << 52));
    vec<Lanes> Th;
    vec<Lanes> Tl;
    if constexpr (Lanes == 4) {
        const __m256i offsets = reinterpret_cast<__m256i>(j + j);  // two doubles a row
        Th = _mm256_i64gather_pd(&k.table[0][0], offsets, 8);
        Tl = _mm256_i64gather_pd(&k.table[0][1], offsets, 8);
    } else {
        long long rows[2];
        std::memcpy(rows, &j, sizeof rows);
        Th = from_lanes<2>(k.table[rows[0]][0], k.table[rows[1]][0], 0.0, 0.0);
        Tl = from_lanes<2>(k.table[rows[0]][1], k.table[rows[1]][1], 0.0, 0.0);
    }
    // r = x - K ln(2)/256 as an unnormalised two-sum, as quick_reduced_argument.
    const vec<Lanes> t = x - K * k.ln2_256_part1;
    const vec<Lanes> b = -(K * k.ln2_256_part2);
    const vec<Lanes> r_hi = t + b;
    const vec<Lanes> b_virtual = r_hi - t;
    const vec<Lanes> a_virtual = r_hi - b_virtual;
    const vec<Lanes> r_lo = ((t - a_virtual) + (b - b_virtual)) - K * k.ln2_256_part3;
    // e^r - 1 - r_hi as expm1_beyond_linear, by Estrin's scheme.
    const vec<Lanes> square = r_hi * r_hi;
    const vec<Lanes> low = 0.5 + r_hi * (1.0 / 6.0);
    const vec<Lanes> high = (1.0 / 24.0 + r_hi * (1.0 / 120.0)) + square * (1.0 / 720.0);
    const vec<Lanes> beyond = r_lo + square * (low + square * high);
    const vec<Lanes> expm1 = r_hi + beyond;
    const vec<Lanes> lo = Tl + Th * expm1;
    const vec<Lanes> error = Th * k.error;
    const vec<Lanes> upper = Th + (lo + error);
    const vec<Lanes> lower = Th + (lo - error);
    vec<Lanes> result = upper * power;
    const int refused = lane_bits<Lanes>(upper != lower);
    for (int lane = 0; refused != 0 && lane < Lanes; ++lane) {
        if ((refused >> lane) & 1) {
            const double value = correctly_rounded_exp(lane_of<Lanes>(x, lane));
            std::memcpy(reinterpret_cast<char*>(&result) + sizeof(double) * lane, &value, sizeof value);
        }
    }
    return result;
}

// horner of bessel_generic.hpp: ((c_n t + c_{n-1}) t + ...) t + c_0.
template <int Lanes, std::size_t Count>
inline vec<Lanes> horner(const float (&coef)[Count], vec<Lanes> t) {
    vec<Lanes> poly = t * static_cast<double>(coef[Count - 1]) + static_cast<double>(coef[Count - 2]);
    for (std::size_t k = Count - 2; k-- > 0;) {
        poly = poly * t + static_cast<double>(coef[k]);
    }
    return poly;
}

// BESSELMODIFIED(Z, 1) = I1(Z) / e^Z for 0 <= Z < 3.75 (SMALL) or
// 3.75 <= Z <= 10.
template <int Lanes>
inline vec<Lanes> modified_bessel_one(const exp_detail::quick_path_constants& k, vec<Lanes> Z, bool small) {
    const vec<Lanes> EXPZ = exponential<Lanes>(k, Z);
    if (small) {
        vec<Lanes> T2 = Z / generic::seam;
        T2 = T2 * T2;
        return (horner<Lanes>(i1_small, T2) * magnitude<Lanes>(Z)) / EXPZ;  // |Z|: -0 gives +0
    }
    const vec<Lanes> TINV = generic::seam / Z;
    const vec<Lanes> POLY = horner<Lanes>(i1_large, TINV);
    return ((EXPZ / square_root<Lanes>(Z)) * POLY) / EXPZ;
}

// BESSELSCALED(1, Z) for Z > 10: the 12-term expansion with MU = 4.
template <int Lanes>
inline vec<Lanes> scaled_bessel_one_expansion(vec<Lanes> Z) {
    const double MU = static_cast<double>(1 * 1) * 4.0;
    return scaled_bessel_expansion<Lanes>(broadcast<Lanes>(MU), Z, 1.0 / square_root<Lanes>(Z));
}

enum class argument_range { small, medium, expansion, mixed };

template <int Lanes>
argument_range range_of(vec<Lanes> Z) {
    int small = 0, medium = 0, expansion = 0;
    for (int lane = 0; lane < Lanes; ++lane) {
        const double z = lane_of<Lanes>(Z, lane);
        small += z >= 0.0 && z < generic::seam;
        medium += z >= generic::seam && z <= generic::asymptotic_switch;
        expansion += z > generic::asymptotic_switch && z - z == 0.0;  // finite
    }
    if (small == Lanes) {
        return argument_range::small;
    }
    if (medium == Lanes) {
        return argument_range::medium;
    }
    return expansion == Lanes ? argument_range::expansion : argument_range::mixed;
}

// P[i] = zero_order_coefficient(PLACEMENT, A[i], B[i], C[i], X) for
// i = FIRST .. FIRST + Lanes - 1.
template <int Lanes>
void coefficient_block(sqrt2pi_placement placement, const double* A, const double* B, const double* C, double X,
                       double* P) {
    const vec<Lanes> b = load<Lanes>(B);
    const vec<Lanes> S0 = (b * b) * X;
    const vec<Lanes> SQC = square_root<Lanes>(load<Lanes>(C));
    const vec<Lanes> Z = ((square_root<Lanes>(load<Lanes>(A)) * 4.0) * SQC) / S0;
    const argument_range range = range_of<Lanes>(Z);
    if (range == argument_range::mixed) {
        for (int lane = 0; lane < Lanes; ++lane) {
            P[lane] = generic::zero_order_coefficient(placement, A[lane], B[lane], C[lane], X);
        }
        return;
    }
    const double ROOT2PI = generic::root_two_pi_binary64;
    const vec<Lanes> ROOTS0 = square_root<Lanes>(S0);
    if (range == argument_range::expansion) {
        store<Lanes>(P, ((SQC * scaled_bessel_one_expansion<Lanes>(Z)) * 2.0) / ROOTS0);
        return;
    }
    const vec<Lanes> V = modified_bessel_one<Lanes>(exp_detail::quick_constants(), Z, range == argument_range::small);
    if (placement == sqrt2pi_placement::after_product) {
        store<Lanes>(P, (ROOT2PI * ((SQC * V) * 2.0)) / ROOTS0);
    } else {
        store<Lanes>(P, ((SQC * (ROOT2PI * V)) * 2.0) / ROOTS0);
    }
}

// P[i] for i = 0 .. N - 1, N <= 101: whole blocks in lanes, then with four
// lanes a block of two, and the last one by the scalar coefficient.
template <int Lanes>
void zero_order_coefficients(sqrt2pi_placement placement, std::int32_t N, const double* A, const double* B,
                             const double* C, double X, double* P) {
    std::int32_t i = 0;
    for (; i + Lanes <= N; i += Lanes) {
        coefficient_block<Lanes>(placement, A + i, B + i, C + i, X, P + i);
    }
    if constexpr (Lanes > 2) {
        if (i + 2 <= N) {
            coefficient_block<2>(placement, A + i, B + i, C + i, X, P + i);
            i += 2;
        }
    }
    for (; i < N; ++i) {
        P[i] = generic::zero_order_coefficient(placement, A[i], B[i], C[i], X);
    }
}

// DLL_ROUT12's product ((1.0 P(1)) P(2)) ... P(N).
template <int Lanes>
double product_of_coefficients(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    if (N < 2) {
        return generic::product_of_coefficients(N, A, B, C, X);  // no whole block: no table either
    }
    double P[max_components];
    zero_order_coefficients<Lanes>(sqrt2pi_placement::after_product, N, A, B, C, X, P);
    double PROD = 1;
    for (std::int32_t I = 1; I <= N; ++I) {
        PROD = PROD * P[I - 1];
    }
    return PROD;
}

// DLL_ROUT's phases 1 and 2: the product of every P0 but K1's and K2's.
template <int Lanes>
double product_of_others(std::int32_t N, const double* A, const double* B, const double* C, double X,
                         std::int32_t K1, std::int32_t K2) {
    double P0[max_components];
    zero_order_coefficients<Lanes>(sqrt2pi_placement::in_scaled_value, N, A, B, C, X, P0);
    double PROD = 1;
    for (std::int32_t I = 1; I <= N; ++I) {
        if (I != K1 && I != K2) {
            PROD = PROD * P0[I - 1];
        }
    }
    return PROD;
}

}  // namespace quarrix::lanes
