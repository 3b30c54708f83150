// The mathematics of DLL_ROUT12 and DLL_ROUT, evaluated in a tracked
// precision: the value with a bound on its error.
//
// One component (A, B, C) at X enters only through
//   u = 2C / (B^2 X),  Z = 4 sqrt(A) sqrt(C) / (B^2 X),  r = sqrt(A)/sqrt(C) = Z / 2u
// and the sign of B.  Its zero-order coefficient is
//   2 sqrt(C) S_1(Z) / sqrt(B^2 X) = sqrt(2u) S_1(Z),   S_nu(z) = sqrt(2 pi) e^-z I_nu(z).
// Its series coefficients, with the exact weights E of series_weights.hpp:
//   P1FN(J) = (2 sgn B / sqrt X) (uX)^-J sum_NN E(J, NN) u^NN G(NN),
//   G(NN) = sum_{m=0..NN} binom(NN, m) (-r)^m S_|m-1|(Z)
// since FN(NN) = 2 sqrt(C) (2/(B^2 X))^NN G(NN) / sqrt(B^2 X) and P1FN's
// weight C^(NN-J-1) turns (2/(B^2 X))^NN into u^NN C^-J-1.  In DLL_ROUT's sum
// X^(K+1)/(K+1) Q1(K-j) Q2(j) the powers of X cancel, so with
//   V(i) = u^-i sum_NN E(i, NN) u^NN G(NN)
// the result is
//   RES = 4 sgn(B1) sgn(B2) W PROD sum_K 1/(K+1) sum_j V1(K-j) V2(j).
// G is an alternating binomial sum (a finite difference in the order) and
// cancels heavily for large orders; everything else is mild.  tracked<>
// bounds what each step loses.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "math/expanded_binomial_sums.hpp"
#include "math/tracked_bessel.hpp"
#include "math/mathematics_limits.hpp"
#include "math/series_weights.hpp"
#include "math/tracked.hpp"
#include "core/numbers/index_limits.hpp"

namespace quarrix::mathematics {

// The highest order J whose series the evaluator holds, and the orders of
// G and of the Bessel values that order needs.
inline constexpr std::int32_t highest_series_order = series_weight_orders - 1;
inline constexpr std::int32_t highest_sum_order = series_weight_sums;
inline constexpr std::int32_t highest_bessel_order = highest_sum_order - 1;
static_assert(highest_bessel_order <= highest_expansion_order);

template <class Real>
struct component_quantities {
    tracked<Real> u, z, r;
    tracked<Real> sqrt_a, sqrt_c;  // for 1 - r, where it is needed
    double A = 0.0, C = 0.0;
    double sign = 1.0;  // of B
    bool real = true;   // false outside A >= 0, C >= 0, B != 0, X > 0, all finite
};

// The domain where a component's mathematics has a real value.
inline bool in_domain(double A, double B, double C, double X) {
    return A >= 0.0 && C >= 0.0 && B != 0.0 && X > 0.0 && std::isfinite(A) && std::isfinite(B) && std::isfinite(C) &&
           std::isfinite(X);
}

template <class Real>
component_quantities<Real> quantities_of(double A, double B, double C, double X) {
    component_quantities<Real> q;
    q.real = in_domain(A, B, C, X);
    if (!q.real) {
        return q;
    }
    q.sign = B < 0.0 ? -1.0 : 1.0;
    const tracked<Real> s0 = (exact<Real>(B) * exact<Real>(B)) * exact<Real>(X);
    const tracked<Real> sqrt_a = sqrt(exact<Real>(A));
    const tracked<Real> sqrt_c = sqrt(exact<Real>(C));
    q.u = (exact<Real>(C) * 2.0) / s0;
    q.z = ((sqrt_a * 4.0) * sqrt_c) / s0;
    q.r = sqrt_a / sqrt_c;
    q.sqrt_a = sqrt_a;
    q.sqrt_c = sqrt_c;
    q.A = A;
    q.C = C;
    return q;
}

// 1 - r = (C - A) / (sqrt C (sqrt C + sqrt A)), without the cancellation of
// 1 - r near r = 1.  Where C - A cancels (C/2 <= A <= 2C) it is exact in
// binary64 (Sterbenz's lemma): an exact zero at A = C, which keeps
// the sums at r = 1 free of any error from delta.
template <class Real>
tracked<Real> one_less_ratio(const component_quantities<Real>& q) {
    const tracked<Real> difference = q.A >= 0.5 * q.C && q.A <= 2.0 * q.C ? exact<Real>(q.C - q.A)
                                                                            : exact<Real>(q.C) - exact<Real>(q.A);
    return difference / (q.sqrt_c * (q.sqrt_c + q.sqrt_a));
}

// Whether some of the direct binomial sums lost so much to cancellation
// that the expansion (expanded_binomial_sums.hpp) may do better: more than
// 2^40 of the precision's truncation target.
template <class Real>
bool sums_cancel(const tracked<Real>* sums, std::int32_t top) {
    for (std::int32_t n = 1; n <= top; ++n) {
        if (!(relative_error(sums[n]) <= precision<Real>::truncation * 0x1p40)) {
            return true;
        }
    }
    return false;
}

// Of two enclosures of one number, the tighter.
template <class Real>
void keep_tighter(tracked<Real>& kept, const tracked<Real>& other) {
    if (relative_error(other) < relative_error(kept)) {
        kept = other;
    }
}

// The zero-order coefficient sqrt(2u) S_1(Z).
template <class Real>
tracked<Real> coefficient(const component_quantities<Real>& q) {
    tracked<Real> bessel[2];
    scaled_bessel_values(q.z, 1, bessel);
    return sqrt(q.u * 2.0) * bessel[1];
}

template <class Real>
tracked<Real> weight(std::int32_t order, std::int32_t sum_order) {
    return constant<Real>(series_weights[series_weight_first[order] + sum_order - 1], 0x1p-200);
}

// What V(0..M) of one component is made of (the header's comment): the
// Bessel values S_0..S_{T-1} (T the highest order of G that M needs), the
// powers (-r)^m and u^k, and G(1..T).  The gradient reads them too.
template <class Real>
struct series_pieces {
    std::int32_t top_sum = 0;
    tracked<Real> bessel[highest_bessel_order + 1];
    tracked<Real> powers_of_r[highest_sum_order + 1];  // (-r)^m, m = 0..top_sum
    tracked<Real> terms[highest_sum_order + 1];        // (-r)^m S_|m-1|, m = 0..top_sum
    tracked<Real> G[highest_sum_order + 1];
    // u^k for k = -M..top_sum, at index k + M.
    tracked<Real> powers_of_u[2 * highest_series_order + highest_sum_order + 2];
    std::int32_t lowest_power = 0;  // -M

    const tracked<Real>& u_power(std::int32_t k) const { return powers_of_u[k - lowest_power]; }
};

template <class Real>
void fill_series_pieces(const component_quantities<Real>& q, std::int32_t M, series_pieces<Real>& pieces) {
    const std::int32_t top_sum = series_weight_last[M];
    pieces.top_sum = top_sum;
    scaled_bessel_values(q.z, std::max(top_sum - 1, 1), pieces.bessel);

    tracked<Real>* powers_of_r = pieces.powers_of_r;
    powers_of_r[0] = exact<Real>(1.0);
    const tracked<Real> minus_r = -q.r;
    for (std::int32_t m = 1; m <= top_sum; ++m) {
        powers_of_r[m] = powers_of_r[m - 1] * minus_r;
    }
    // The terms of G do not depend on its order: formed once.
    for (std::int32_t m = 0; m <= top_sum; ++m) {
        pieces.terms[m] = powers_of_r[m] * pieces.bessel[m == 0 ? 1 : m - 1];
    }
    for (std::int32_t nn = 1; nn <= top_sum; ++nn) {
        double binomial = 1.0;  // binom(nn, m), exact: at most binom(29, 14) < 2^27
        tracked<Real> sum = exact<Real>(0.0);
        for (std::int32_t m = 0; m <= nn; ++m) {
            sum = sum + pieces.terms[m] * binomial;
            binomial = binomial * static_cast<double>(nn - m) / static_cast<double>(m + 1);
        }
        pieces.G[nn] = sum;
    }
    // At large Z with r near 1 the sums cancel beyond the precision: their
    // expansion does not.
    if (magnitude(q.z) >= asymptotic_switch && sums_cancel(pieces.G, top_sum)) {
        expanded_sums<Real> expanded;
        if (expanded_binomial_sums(q.z, q.r, one_less_ratio(q), powers_of_r, top_sum, false, expanded)) {
            for (std::int32_t nn = 1; nn <= top_sum; ++nn) {
                keep_tighter(pieces.G[nn], expanded.G[nn]);
            }
        }
    }

    const std::int32_t lowest = -M;
    pieces.lowest_power = lowest;
    tracked<Real>* powers_of_u = pieces.powers_of_u;
    powers_of_u[-lowest] = exact<Real>(1.0);
    for (std::int32_t k = 1; k <= top_sum; ++k) {
        powers_of_u[k - lowest] = powers_of_u[k - 1 - lowest] * q.u;
    }
    const tracked<Real> inverse_u = exact<Real>(1.0) / q.u;
    for (std::int32_t k = -1; k >= lowest; --k) {
        powers_of_u[k - lowest] = powers_of_u[k + 1 - lowest] * inverse_u;
    }
}

// V(0..M) of one component.
template <class Real>
void series_values(const component_quantities<Real>& q, std::int32_t M, tracked<Real>* V) {
    series_pieces<Real> pieces;
    fill_series_pieces(q, M, pieces);
    for (std::int32_t i = 0; i <= M; ++i) {
        tracked<Real> sum = exact<Real>(0.0);
        for (std::int32_t nn = 1; nn <= series_weight_last[i]; ++nn) {
            sum = sum + (weight<Real>(i, nn) * pieces.u_power(nn - i)) * pieces.G[nn];
        }
        V[i] = sum;
    }
}

// A singled-out component needs C > 0: at C = 0, u = 0 and r = sqrt(A/C)
// is infinite, and V(i) = u^-i sum E(i, NN) u^NN G(NN) has no value (its
// limit as C -> 0+ exists for some orders, 0 at M = 0 among them, but is
// not what these formulas evaluate): NaN for every M >= 0, one rule.
inline bool has_a_series(double C) { return C != 0.0; }

// The product of the coefficients of components 1..N except SKIP1, SKIP2.
template <class Real>
tracked<Real> product_of_coefficients(std::int32_t N, const double* A, const double* B, const double* C, double X,
                                      std::int32_t skip1, std::int32_t skip2) {
    tracked<Real> product = exact<Real>(1.0);
    for (std::int32_t i = 1; i <= N; ++i) {
        if (i == skip1 || i == skip2) {
            continue;
        }
        const component_quantities<Real> q = quantities_of<Real>(A[i - 1], B[i - 1], C[i - 1], X);
        if (!q.real) {
            return unbounded_value<Real>();
        }
        product = product * coefficient(q);
    }
    return product;
}

// sum_K 1/(K+1) sum_j V1(K-j) V2(j), K = 0..M: the integral of the
// product of the two series (the powers of X cancelled).
template <class Real>
tracked<Real> integrated_convolution(const tracked<Real>* V1, const tracked<Real>* V2, std::int32_t M) {
    tracked<Real> integral = exact<Real>(0.0);
    for (std::int32_t K = 0; K <= M; ++K) {
        tracked<Real> convolution = exact<Real>(0.0);
        for (std::int32_t j = 0; j <= K; ++j) {
            convolution = convolution + V1[K - j] * V2[j];
        }
        integral = integral + convolution / static_cast<double>(K + 1);
    }
    return integral;
}

template <class Real>
tracked<Real> dll_rout12(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    return product_of_coefficients<Real>(N, A, B, C, X, 0, 0);
}

// For valid indexes (0 <= M <= 20, K1 and K2 among the given components).
template <class Real>
tracked<Real> dll_rout(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                       std::int32_t M, std::int32_t K1, std::int32_t K2) {
    if (M < 0) {
        return exact<Real>(0.0);
    }
    const tracked<Real> product = product_of_coefficients<Real>(N, A, B, C, X, K1, K2);
    const component_quantities<Real> first = quantities_of<Real>(A[K1 - 1], B[K1 - 1], C[K1 - 1], X);
    const component_quantities<Real> second = quantities_of<Real>(A[K2 - 1], B[K2 - 1], C[K2 - 1], X);
    if (!first.real || !second.real || !std::isfinite(W) || !has_a_series(C[K1 - 1]) || !has_a_series(C[K2 - 1])) {
        return unbounded_value<Real>();
    }
    tracked<Real> V1[highest_series_order + 1], V2[highest_series_order + 1];
    series_values(first, M, V1);
    if (K1 == K2) {
        std::copy(V1, V1 + M + 1, V2);
    } else {
        series_values(second, M, V2);
    }
    const tracked<Real> integral = integrated_convolution(V1, V2, M);
    return ((integral * product) * exact<Real>(W)) * (4.0 * first.sign * second.sign);
}

}  // namespace quarrix::mathematics
