// Per-component series kernels.
//
//   zero-order coefficient  2 sqrt(C) sqrt(2 pi) e^-Z I1(Z) / sqrt(B^2 X),
//                           Z = 4 sqrt(A) sqrt(C) / (B^2 X)
//   FN(NN)                  2 (2/S0)^NN / sqrt(S0) * sum_K (-1)^(NN-K) binom(NN,K)
//                           BESSELSCALED(|NN-K-1|, Z) sqrt(A) (sqrt(A)/sqrt(C))^(NN-K-1)
//   P1FN(J)                 the series coefficient of order J (core/series/p1fn.hpp)
#pragma once

#include <cstdint>

#include "core/numbers/real.hpp"

namespace quarrix {

// Where the small-argument path (Z <= 10) applies sqrt(2 pi).  The two
// libraries differ only here, by a few units in the last place.
enum class sqrt2pi_placement {
    // COEFP0: T = sqrt(pi 2) V first, then ((SQC T) 2) / sqrt(S0).
    in_scaled_value,
    // GAUSSP0: T = V, then (sqrt(pi 2) ((SQC T) 2)) / sqrt(S0).
    after_product,
};

void zero_order_coefficient_binary64(sqrt2pi_placement placement, const double& A, const double& B,
                            const double& C, const double& X, double& RES);

// The zero-order coefficient as the convolution library uses it.
inline void COEFP0(const double& A, const double& B, const double& C, const double& X, double& RES) {
    zero_order_coefficient_binary64(sqrt2pi_placement::in_scaled_value, A, B, C, X, RES);
}

// The zero-order coefficient as the product library uses it.
inline void GAUSSP0(const double& A, const double& B, const double& C, const double& X, double& RES) {
    zero_order_coefficient_binary64(sqrt2pi_placement::after_product, A, B, C, X, RES);
}

// How many components' coefficients one coefficient stream takes (the
// variants' coefficient_stream): the entries of many evaluations, side by
// side, in pieces of at most this many.
inline constexpr std::int32_t coefficient_stream_capacity = 256;

// The Bessel argument of a component, ((sqrt(A) 4) sqrt(C)) / ((B B) X),
// from SQA = sqrt(A), SQC = sqrt(C) and S0 = (B B) X.  Both kernels form it
// with the same bits: a product does not depend on the order of its two
// factors.
template <class Real>
Real bessel_argument(Real SQA, Real SQC, Real S0) {
    return ((SQA * static_cast<Real>(4.0)) * SQC) / S0;
}

// One component's SQA = sqrt(A), SQC = sqrt(C), S0 = (B B) X and Z, formed
// once here for every kernel that needs them (in any real type).
template <class Real>
struct component_arguments {
    Real SQA, SQC, S0, Z;
};

template <class Real>
component_arguments<Real> component_arguments_of(Real A, Real B, Real C, Real X) {
    component_arguments<Real> q;
    q.SQC = real_ops<Real>::sqrt(C);
    q.SQA = real_ops<Real>::sqrt(A);
    q.S0 = (B * B) * X;
    q.Z = bessel_argument(q.SQA, q.SQC, q.S0);
    return q;
}

// binom(NN, K) as FN rebuilds it from 1.0 in every trip: ((NN-j) BINOM) / (K-j).
template <class Real = double>
constexpr Real fn_binomial(std::int32_t NN, std::int32_t K) {
    Real BINOM = 1;
    for (std::int32_t j = 0; j < K; ++j) {
        BINOM = (static_cast<Real>(NN - j) * BINOM) / static_cast<Real>(K - j);
    }
    return BINOM;
}

// Largest order FN admits: its table of scaled Bessel values holds orders 0..99.
inline constexpr std::int32_t fn_max_order = 100;

// The binomial-Bessel sum of order NN.  Returns false, leaving RES
// unwritten, for an order above fn_max_order (an index error of its table).
bool FN(const std::int32_t& NN, const double& A, const double& B, const double& C, const double& X,
        double& RES);

}  // namespace quarrix
