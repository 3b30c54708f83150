// The partial derivatives of the mathematics of DLL_ROUT12 and DLL_ROUT
// with respect to every A(i), B(i), C(i), X and W, each with a bound on its
// error: the derivatives' closed forms, evaluated in the same tracked
// arithmetic as the value (evaluate.hpp), so that each bound follows from
// the operations as the value's does.  Nothing is differentiated
// numerically and no truncation is differentiated: the Bessel values enter
// through the identity
//   z S_nu'(z) = z (S_{nu-1} - S_nu) - nu S_nu  (nu >= 1),  z S_0' = z (S_1 - S_0)
// for S_nu = sqrt(2 pi) e^-z I_nu (from I_nu' = I_{nu-1} - (nu/z) I_nu and
// I_0' = I_1), exact for exact S, so the bounds of S carry over.
//
// A component depends on its parameters only through
//   u = 2C/(B^2 X),  z = 4 sqrt(A C)/(B^2 X),  r = sqrt(A/C),
// whose logarithmic derivatives are constants:
//   A d/dA: u 0,   z 1/2, r 1/2        C d/dC: u 1,  z 1/2, r -1/2
//   X d/dX: u -1,  z -1,  r 0          B d/dB = 2 X d/dX
// So each quantity f(u, z, r) has p df/dp = a u f_u + b z f_z + c r f_r with
// those coefficients; the scaled partials u f_u, z f_z, r f_r are formed
// from the formulas, and p df/dp divided by p at the end (a derivative
// where p = 0, at the edge of the domain, is then unbounded: NaN).
//
// The coefficient c = sqrt(2u) S_1(z): u c_u = c/2, z c_z = sqrt(2u) z S_1'.
// The series V(i) = sum_NN E(i, NN) u^(NN-i) G(NN):
//   u V_u(i) = sum E(i, NN) (NN - i) u^(NN-i) G(NN),
//   z V_z(i) = sum E(i, NN) u^(NN-i) z G_z(NN),  z G_z(NN) = sum_m binom(NN, m) (-r)^m z S'_|m-1|,
//   r V_r(i) = sum E(i, NN) u^(NN-i) r G_r(NN),  r G_r(NN) = sum_m binom(NN, m) m (-r)^m S_|m-1|.
// The result RES = k W P I (k = 4 sgn B1 sgn B2, P the product of the
// other coefficients, I the integrated convolution of V1 and V2) then has
//   p dRES/dp = k W I P_{not i} (p c_p)_i          for a component of P,
//   p dRES/dp = k W P I[p V1_p, V2]  (or I[V1, p V2_p]; 2 I[p V_p, V] when K1 = K2),
// I[a, b] = sum_K 1/(K+1) sum_j a(K-j) b(j) = sum_i a(i) sum_{j<=M-i} b(j)/(i+j+1),
// X dRES/dX the sum of every component's share, dRES/dW = k P I.  The
// products P_{not i} come from prefix and suffix products, so that no
// coefficient is divided out (a zero coefficient leaves the others' exact).
// The value is formed by the very operations of evaluate.hpp: the
// gradient's value has the value's bits.
#pragma once

#include <cstdint>

#include "math/evaluate.hpp"

namespace quarrix::mathematics {

// p d/dp of one quantity for p = A, C, X (B's is twice X's).
template <class Real>
struct scaled_partials {
    tracked<Real> a, c, x;
};

// The derivatives of RES, with respect to each component's A, B, C, to X
// and to W (for DLL_ROUT12, dW is zero and unused).
template <class Real>
struct tracked_gradient {
    tracked<Real> value;
    tracked<Real> dA[max_components], dB[max_components], dC[max_components];
    tracked<Real> dX, dW;
};

namespace gradient_detail {

// z S_nu'(z) for nu = 0..TOP from S_0..S_TOP (the header's identity).
template <class Real>
void scaled_bessel_derivatives(const tracked<Real>& z, const tracked<Real>* bessel, std::int32_t top,
                               tracked<Real>* out) {
    out[0] = z * (bessel[1] - bessel[0]);
    for (std::int32_t nu = 1; nu <= top; ++nu) {
        out[nu] = z * (bessel[nu - 1] - bessel[nu]) - bessel[nu] * static_cast<double>(nu);
    }
}

// From u f_u, z f_z, r f_r, the log-derivatives with respect to A, C, X.
template <class Real>
scaled_partials<Real> combined(const tracked<Real>& u_part, const tracked<Real>& z_part, const tracked<Real>& r_part) {
    const tracked<Real> half_z = z_part * 0.5, half_r = r_part * 0.5;
    return {half_z + half_r, u_part + (half_z - half_r), -(u_part + z_part)};
}

// The coefficient and its scaled partials.
template <class Real>
struct coefficient_and_partials {
    tracked<Real> value;
    scaled_partials<Real> partials;
};

template <class Real>
coefficient_and_partials<Real> coefficient_with_partials(const component_quantities<Real>& q) {
    tracked<Real> bessel[2];
    scaled_bessel_values(q.z, 1, bessel);
    const tracked<Real> root = sqrt(q.u * 2.0);
    const tracked<Real> value = root * bessel[1];  // coefficient()'s operations
    const tracked<Real> z_part = root * (q.z * (bessel[0] - bessel[1]) - bessel[1]);
    const tracked<Real> u_part = value * 0.5;
    return {value, combined(u_part, z_part, exact<Real>(0.0))};
}

// V(0..M) of one component and the scaled partials of each V(i).
template <class Real>
void series_with_partials(const component_quantities<Real>& q, std::int32_t M, tracked<Real>* V,
                          scaled_partials<Real>* partials) {
    series_pieces<Real> pieces;
    fill_series_pieces(q, M, pieces);
    const std::int32_t top_sum = pieces.top_sum;
    tracked<Real> bessel_derivatives[highest_bessel_order + 1];
    scaled_bessel_derivatives(q.z, pieces.bessel, std::max(top_sum - 1, 1), bessel_derivatives);

    tracked<Real> z_terms[highest_sum_order + 1];  // (-r)^m z S'_|m-1|, as G's terms
    for (std::int32_t m = 0; m <= top_sum; ++m) {
        z_terms[m] = pieces.powers_of_r[m] * bessel_derivatives[m == 0 ? 1 : m - 1];
    }
    tracked<Real> z_G[highest_sum_order + 1], r_G[highest_sum_order + 1];
    for (std::int32_t nn = 1; nn <= top_sum; ++nn) {
        double binomial = 1.0;  // as in G: exact
        tracked<Real> z_sum = exact<Real>(0.0), r_sum = exact<Real>(0.0);
        for (std::int32_t m = 0; m <= nn; ++m) {
            z_sum = z_sum + z_terms[m] * binomial;
            r_sum = r_sum + pieces.terms[m] * (binomial * static_cast<double>(m));
            binomial = binomial * static_cast<double>(nn - m) / static_cast<double>(m + 1);
        }
        z_G[nn] = z_sum;
        r_G[nn] = r_sum;
    }
    if (magnitude(q.z) >= asymptotic_switch && (sums_cancel(z_G, top_sum) || sums_cancel(r_G, top_sum))) {
        expanded_sums<Real> expanded;
        if (expanded_binomial_sums(q.z, q.r, one_less_ratio(q), pieces.powers_of_r, top_sum, true, expanded)) {
            for (std::int32_t nn = 1; nn <= top_sum; ++nn) {
                keep_tighter(z_G[nn], expanded.z_G[nn]);
                keep_tighter(r_G[nn], expanded.r_G[nn]);
            }
        }
    }
    for (std::int32_t i = 0; i <= M; ++i) {
        tracked<Real> sum = exact<Real>(0.0), u_sum = exact<Real>(0.0), z_sum = exact<Real>(0.0),
                      r_sum = exact<Real>(0.0);
        for (std::int32_t nn = 1; nn <= series_weight_last[i]; ++nn) {
            const tracked<Real> weighted_power = weight<Real>(i, nn) * pieces.u_power(nn - i);
            const tracked<Real> term = weighted_power * pieces.G[nn];
            sum = sum + term;  // series_values' operations
            u_sum = u_sum + term * static_cast<double>(nn - i);
            z_sum = z_sum + weighted_power * z_G[nn];
            r_sum = r_sum + weighted_power * r_G[nn];
        }
        V[i] = sum;
        partials[i] = combined(u_sum, z_sum, r_sum);
    }
}

// The coefficients of components 1..N but SKIP1, SKIP2 (in order), their
// product as product_of_coefficients forms it, and for each the product
// of all the others.
template <class Real>
struct product_with_partials {
    std::int32_t count = 0;
    std::int32_t index[max_components];  // the component (1..N) of each factor
    coefficient_and_partials<Real> factors[max_components];
    tracked<Real> others[max_components];
    tracked<Real> product;
    bool real = true;
};

template <class Real>
void fill_product(std::int32_t N, const double* A, const double* B, const double* C, double X, std::int32_t skip1,
                  std::int32_t skip2, product_with_partials<Real>& out) {
    out.count = 0;
    out.product = exact<Real>(1.0);
    for (std::int32_t i = 1; i <= N; ++i) {
        if (i == skip1 || i == skip2) {
            continue;
        }
        const component_quantities<Real> q = quantities_of<Real>(A[i - 1], B[i - 1], C[i - 1], X);
        if (!q.real) {
            out.real = false;
            out.product = unbounded_value<Real>();
            return;
        }
        out.index[out.count] = i;
        out.factors[out.count] = coefficient_with_partials(q);
        out.others[out.count] = out.product;  // the prefix: factors before this one
        out.product = out.product * out.factors[out.count].value;
        ++out.count;
    }
    // Times the suffix: the factors after each one.
    tracked<Real> suffix = exact<Real>(1.0);
    for (std::int32_t k = out.count - 1; k >= 0; --k) {
        if (k < out.count - 1) {
            out.others[k] = out.others[k] * suffix;
        }
        suffix = k == out.count - 1 ? out.factors[k].value : out.factors[k].value * suffix;
    }
}

// w_b(i) = sum_{j = 0..M-i} b(j) / (i + j + 1): the integral of the
// product of a series with B is sum_i a(i) w_b(i).
template <class Real>
void integral_weights(const tracked<Real>* b, std::int32_t M, tracked<Real>* weights) {
    for (std::int32_t i = 0; i <= M; ++i) {
        tracked<Real> sum = exact<Real>(0.0);
        for (std::int32_t j = 0; j <= M - i; ++j) {
            sum = sum + b[j] / static_cast<double>(i + j + 1);
        }
        weights[i] = sum;
    }
}

template <class Real>
tracked<Real> divided_by(const tracked<Real>& scaled_derivative, double parameter) {
    return scaled_derivative / exact<Real>(parameter);
}

// FACTOR times each component's share of P's derivatives, into the
// gradient, and the sum of their X shares.
template <class Real>
tracked<Real> product_derivatives(const product_with_partials<Real>& p, const tracked<Real>& factor, const double* A,
                                  const double* B, const double* C, tracked_gradient<Real>& g) {
    tracked<Real> x_share = exact<Real>(0.0);
    for (std::int32_t k = 0; k < p.count; ++k) {
        const std::int32_t i = p.index[k] - 1;
        const tracked<Real> others = factor * p.others[k];
        const scaled_partials<Real>& d = p.factors[k].partials;
        const tracked<Real> x_part = others * d.x;
        g.dA[i] = divided_by(others * d.a, A[i]);
        g.dC[i] = divided_by(others * d.c, C[i]);
        g.dB[i] = divided_by(x_part * 2.0, B[i]);
        x_share = x_share + x_part;
    }
    return x_share;
}

template <class Real>
void fill_unbounded(std::int32_t N, tracked_gradient<Real>& g) {
    g.value = unbounded_value<Real>();
    for (std::int32_t i = 0; i < N; ++i) {
        g.dA[i] = g.dB[i] = g.dC[i] = unbounded_value<Real>();
    }
    g.dX = g.dW = unbounded_value<Real>();
}

template <class Real>
void fill_zero(std::int32_t N, tracked_gradient<Real>& g) {
    g.value = exact<Real>(0.0);
    for (std::int32_t i = 0; i < N; ++i) {
        g.dA[i] = g.dB[i] = g.dC[i] = exact<Real>(0.0);
    }
    g.dX = g.dW = exact<Real>(0.0);
}

}  // namespace gradient_detail

template <class Real>
void dll_rout12_gradient(std::int32_t N, const double* A, const double* B, const double* C, double X,
                         tracked_gradient<Real>& g) {
    gradient_detail::product_with_partials<Real> p;
    gradient_detail::fill_product(N, A, B, C, X, 0, 0, p);
    if (!p.real) {
        gradient_detail::fill_unbounded(N, g);
        return;
    }
    g.value = p.product;
    const tracked<Real> x_share = gradient_detail::product_derivatives(p, exact<Real>(1.0), A, B, C, g);
    g.dX = gradient_detail::divided_by(x_share, X);
    g.dW = exact<Real>(0.0);
}

// For valid indexes, as dll_rout.
template <class Real>
void dll_rout_gradient(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                       std::int32_t M, std::int32_t K1, std::int32_t K2, tracked_gradient<Real>& g) {
    using namespace gradient_detail;
    if (M < 0) {
        fill_zero(N, g);
        return;
    }
    product_with_partials<Real> p;
    fill_product(N, A, B, C, X, K1, K2, p);
    const component_quantities<Real> first = quantities_of<Real>(A[K1 - 1], B[K1 - 1], C[K1 - 1], X);
    const component_quantities<Real> second = quantities_of<Real>(A[K2 - 1], B[K2 - 1], C[K2 - 1], X);
    if (!p.real || !first.real || !second.real || !std::isfinite(W) || !has_a_series(C[K1 - 1]) ||
        !has_a_series(C[K2 - 1])) {
        fill_unbounded(std::max({N, K1, K2}), g);
        return;
    }
    tracked<Real> V1[highest_series_order + 1], V2[highest_series_order + 1];
    scaled_partials<Real> d1[highest_series_order + 1], d2[highest_series_order + 1];
    series_with_partials(first, M, V1, d1);
    if (K1 == K2) {
        std::copy(V1, V1 + M + 1, V2);
    } else {
        series_with_partials(second, M, V2, d2);
    }
    const tracked<Real> integral = integrated_convolution(V1, V2, M);
    const double sign = 4.0 * first.sign * second.sign;
    g.value = ((integral * p.product) * exact<Real>(W)) * sign;  // dll_rout's operations
    const tracked<Real> without_w = (integral * p.product) * sign;
    g.dW = without_w;
    const tracked<Real> factor = (integral * exact<Real>(W)) * sign;
    const tracked<Real> product_x_share = product_derivatives(p, factor, A, B, C, g);

    // One singled-out component's share: the integral with its partials
    // in place of its series, twice over when it is both.  The integral is
    // linear in each series: I[a, b] = sum_i a(i) w_b(i) with
    // w_b(i) = sum_{j <= M-i} b(j) / (i + j + 1), formed once per series.
    const tracked<Real> outer = (p.product * exact<Real>(W)) * sign;
    tracked<Real> weights_of_V2[highest_series_order + 1], weights_of_V1[highest_series_order + 1];
    integral_weights(V2, M, weights_of_V2);
    const auto share_of = [&](const scaled_partials<Real>* d, tracked<Real> scaled_partials<Real>::*part,
                              const tracked<Real>* weights) {
        tracked<Real> sum = exact<Real>(0.0);
        for (std::int32_t i = 0; i <= M; ++i) {
            sum = sum + (d[i].*part) * weights[i];
        }
        const tracked<Real> share = sum * outer;
        return K1 == K2 ? share * 2.0 : share;
    };
    const auto singled_out = [&](std::int32_t K, const scaled_partials<Real>* d, const tracked<Real>* weights) {
        const std::int32_t i = K - 1;
        const tracked<Real> x_part = share_of(d, &scaled_partials<Real>::x, weights);
        g.dA[i] = divided_by(share_of(d, &scaled_partials<Real>::a, weights), A[i]);
        g.dC[i] = divided_by(share_of(d, &scaled_partials<Real>::c, weights), C[i]);
        g.dB[i] = divided_by(x_part * 2.0, B[i]);
        return x_part;
    };
    tracked<Real> x_share = product_x_share + singled_out(K1, d1, weights_of_V2);
    if (K1 != K2) {
        integral_weights(V1, M, weights_of_V1);
        x_share = x_share + singled_out(K2, d2, weights_of_V1);
    }
    g.dX = divided_by(x_share, X);
}

}  // namespace quarrix::mathematics
