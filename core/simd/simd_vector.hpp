// Binary64 vector lanes: Lanes values side by side (2 with SSE2, 4 with
// AVX2, 8 with AVX-512) in GCC's vector types, and the few operations the lane forms of
// every family share.  Each lane gets exactly the binary64 operation the
// scalar code applies to its value, so lanes change which values share an
// instruction, never a result.
//
// Compiled once per instruction set (core/variants/lanes_sse2.cpp,
// core/variants/lanes_avx2.cpp, core/variants/lanes_avx512.cpp), like every lane
// header.  Each of those files names its instruction set as
// QUARRIX_LANES_ISA before it includes them, and every lane header puts its
// templates into an inline namespace of that name: the two-lane forms that
// the AVX2 file instantiates (its remainder blocks) are then symbols of
// their own, so the linker can never hand the SSE2 file an AVX2 copy.
#pragma once

#include <immintrin.h>

#include <cstring>

#ifndef QUARRIX_LANES_ISA
#error "the lane headers are compiled only in variants/lanes_*.cpp, which name their instruction set"
#endif

namespace quarrix::lanes {
inline namespace QUARRIX_LANES_ISA {

// The vector types, spelled out per width (an alias template with a
// dependent vector_size would silently lose the attribute).
template <int Lanes>
struct vector_types;

template <>
struct vector_types<2> {
    typedef double real __attribute__((vector_size(16)));
    typedef long long bits __attribute__((vector_size(16)));
};

template <>
struct vector_types<4> {
    typedef double real __attribute__((vector_size(32)));
    typedef long long bits __attribute__((vector_size(32)));
};

template <>
struct vector_types<8> {
    typedef double real __attribute__((vector_size(64)));
    typedef long long bits __attribute__((vector_size(64)));
};

// The most lanes of any instruction set: the size of the arrays that lane
// values are gathered in before they are built into a vector.
inline constexpr int most_lanes = 8;

template <int Lanes>
using vec = typename vector_types<Lanes>::real;
template <int Lanes>
using mask = typename vector_types<Lanes>::bits;
static_assert(sizeof(vec<4>) == 4 * sizeof(double), "four binary64 lanes");

template <int Lanes>
inline vec<Lanes> load(const double* p) {
    vec<Lanes> v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <int Lanes>
inline void store(double* p, vec<Lanes> v) {
    std::memcpy(p, &v, sizeof v);
}

// The first COUNT (1 <= COUNT <= Lanes) values at P, the lanes beyond
// them copies of P[COUNT - 1], read without touching P[COUNT] and beyond:
// a masked load merged into a broadcast, in registers (narrow stores read
// back by one wide load would stall the load: no store forwarding).
template <int Lanes>
inline vec<Lanes> load_padded(const double* p, int count) {
    if (count == Lanes) {
        return load<Lanes>(p);
    }
    if constexpr (Lanes == 8) {
        return _mm512_mask_loadu_pd(_mm512_set1_pd(p[count - 1]), static_cast<__mmask8>((1u << count) - 1), p);
    } else if constexpr (Lanes == 4) {
        const __m256i first = _mm256_cmpgt_epi64(_mm256_set1_epi64x(count), _mm256_setr_epi64x(0, 1, 2, 3));
        return _mm256_blendv_pd(_mm256_set1_pd(p[count - 1]), _mm256_maskload_pd(p, first),
                                _mm256_castsi256_pd(first));
    } else {
        return _mm_set1_pd(p[0]);
    }
}

// X in every lane, as it is (one VBROADCASTSD; a sum with a zero vector
// would cost an addition and turn -0 into +0).
template <int Lanes>
inline vec<Lanes> broadcast(double x) {
    vec<Lanes> v = {};
    for (int lane = 0; lane < Lanes; ++lane) {
        v[lane] = x;
    }
    return v;
}

// A vector of the first Lanes values of V, built in registers: narrow
// stores read back by one wide load would stall the load (no store
// forwarding).
template <int Lanes>
inline vec<Lanes> from_lanes(const double (&v)[most_lanes]) {
    if constexpr (Lanes == 8) {
        return vec<8>{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
    } else if constexpr (Lanes == 4) {
        return vec<4>{v[0], v[1], v[2], v[3]};
    } else {
        return vec<2>{v[0], v[1]};
    }
}

// |v| by clearing the sign bits (as fabs does, NaN included).
template <int Lanes>
inline vec<Lanes> magnitude(vec<Lanes> v) {
    mask<Lanes> bits;
    std::memcpy(&bits, &v, sizeof bits);
    bits &= 0x7fffffffffffffffLL;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The lanes of a comparison's result (a vector of 64-bit integers, all
// ones where it holds) as bits, lane 0 lowest.
template <int Lanes, class Bits>
inline int lane_bits(Bits m) {
    static_assert(sizeof(Bits) == sizeof(vec<Lanes>), "one 64-bit integer per lane");
    if constexpr (Lanes == 8) {
        __m512i bits;
        std::memcpy(&bits, &m, sizeof bits);
        return _mm512_movepi64_mask(bits);  // the lanes' sign bits (AVX-512DQ)
    } else {
        vec<Lanes> v;
        std::memcpy(&v, &m, sizeof v);
        if constexpr (Lanes == 4) {
            return _mm256_movemask_pd(v);
        } else {
            return _mm_movemask_pd(v);
        }
    }
}

// Lane I of V.
template <int Lanes>
inline double lane_of(const vec<Lanes>& v, int i) {
    double value;
    std::memcpy(&value, reinterpret_cast<const char*>(&v) + sizeof(double) * i, sizeof value);
    return value;
}

// The correctly rounded square root of every lane (SQRTPD).
template <int Lanes>
inline vec<Lanes> square_root(vec<Lanes> v) {
    if constexpr (Lanes == 8) {
        return _mm512_maskz_sqrt_pd(0xFF, v);  // all lanes (GCC 12 warns falsely on _mm512_sqrt_pd)
    } else if constexpr (Lanes == 4) {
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

// PAIR[0] in the even lanes and PAIR[1] in the odd ones (two components
// interleaved): one 128-bit broadcast load.  The masked form with every
// lane selected is the plain instruction; the plain intrinsic passes an
// undefined vector that GCC 12 warns of falsely.
template <int Lanes>
inline vec<Lanes> pair_broadcast(const double* pair) {
    static_assert(Lanes == 8, "pairs in eight lanes");
    return _mm512_maskz_broadcast_f64x2(0xff, _mm_loadu_pd(pair));
}

}  // namespace QUARRIX_LANES_ISA
}  // namespace quarrix::lanes
