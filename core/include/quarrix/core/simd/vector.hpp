// Binary64 vector lanes: Lanes values side by side (2 with SSE2, 4 with
// AVX2) in GCC's vector types, and the few operations the lane forms of
// every family share.  Each lane gets exactly the binary64 operation the
// scalar code applies to its value, so lanes change which values share an
// instruction, never a result.
//
// Compiled once per instruction set (variants/lanes_sse2.cpp,
// variants/lanes_avx2.cpp), like every lane header.
#pragma once

#include <immintrin.h>

#include <cstring>

namespace quarrix::lanes {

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

template <int Lanes>
inline vec<Lanes> broadcast(double x) {
    return vec<Lanes>{} + x;
}

// A vector of the given lanes, built in registers: four narrow stores
// read back by one wide load would stall the load (no store forwarding).
template <int Lanes>
inline vec<Lanes> from_lanes(double a, double b, double c, double d) {
    if constexpr (Lanes == 4) {
        return vec<4>{a, b, c, d};
    } else {
        return vec<2>{a, b};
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
    vec<Lanes> v;
    std::memcpy(&v, &m, sizeof v);
    if constexpr (Lanes == 4) {
        return _mm256_movemask_pd(v);
    } else {
        return _mm_movemask_pd(v);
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

}  // namespace quarrix::lanes
