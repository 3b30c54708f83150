// The alternating binomial sums of one component's series,
//   G(n) = sum_{m=0..n} binom(n, m) (-r)^m S_|m-1|(z),
// and the two the gradient needs, z G_z(n) and r G_r(n), at large z in a
// form that does not cancel.
//
// G(n) is an n-th finite difference in the order: at r near 1 and large z
// its terms exceed it by about (2 sqrt z)^n (1e110 at n = 29, z = 1e7),
// beyond what any fixed precision keeps.  The large-argument expansion
// S_nu(z) = z^-1/2 (sum_{k<N} t_k(nu) z^-k + rest_nu) (tracked_bessel.hpp)
// has terms that are polynomials in nu^2, so with delta = 1 - r the
// binomial transform
//   sum_m binom(n, m) (-r)^m f(m) = sum_j binom(n, j) (-r)^j delta^(n-j) D^j f(0)
// (D the forward difference in m) turns each sum into one whose terms do
// not cancel: at r = 1 only j = n is left, and D^n of a polynomial of
// degree 2k vanishes for 2k < n, which is where the sum's smallness comes
// from.  With P_k(m) = t_k((m - 2)^2), whose differences at 0 are the
// exact table of bessel_differences.hpp, and F_j(z) = sum_{k<N} D^j P_k(0) z^-k:
//   G:      f = P(m + 1),                 D^j f(0) = F_j + F_{j+1}
//   z G_z:  f = z (P(m+2) - 2P(m+1) + P(m)) / 2 (from z S_nu' =
//           z ((S_{nu-1} + S_{nu+1}) / 2 - S_nu)),  D^j f(0) = z F_{j+2} / 2
//   r G_r:  f = m P(m + 1),               D^j f(0) = j (D^{j-1} + D^j) of G's f
// The remainders are the expansion's own, summed with the binomial
// weights taken in absolute value: G's is z^-1/2 sum_m binom(n, m) r^m
// |rest_|m-1||, the others alike with their orders and weights.  N grows
// until every remainder is below the precision's truncation target against
// its sum, or the table ends (the bound then says what is left).
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/bessel_differences.hpp"
#include "math/mathematics_limits.hpp"
#include "math/tracked.hpp"
#include "math/tracked_bessel.hpp"

namespace quarrix::mathematics {

// The highest order n of the sums (the series' highest sum order) and the
// highest Bessel order their remainders reach (S_|m| for m up to n).
inline constexpr std::int32_t expanded_sum_order = 29;
static_assert(expanded_sum_order + 2 <= bessel_difference_top);

// The expansion's length: from the least that holds the remainder bound for
// every order up to the sums' highest, in steps, up to the table's end.
inline constexpr std::int32_t expanded_first_terms = expanded_sum_order + 3;
inline constexpr std::int32_t expanded_term_step = 16;
static_assert(expanded_first_terms <= bessel_difference_terms);

template <class Real>
struct expanded_sums {
    tracked<Real> G[expanded_sum_order + 1];
    tracked<Real> z_G[expanded_sum_order + 1];  // when asked for
    tracked<Real> r_G[expanded_sum_order + 1];
};

namespace expanded_detail {

inline constexpr double log_two = 0.6931471805599453;

// ln |x| (infinite below for an exact zero), for any scale.
template <class Real>
double log_magnitude(const tracked<Real>& x) {
    return std::log(tracked_detail::scaled_magnitude(x)) + static_cast<double>(x.exponent) * log_two;
}

// An exact zero with absolute error e^LOG_BOUND (rounded up), on a scale of
// its own, so that bounds far below binary64's range stay representable.
template <class Real>
tracked<Real> error_of_log(double log_bound) {
    if (!(log_bound < std::numeric_limits<double>::infinity())) {
        return unbounded_value<Real>();
    }
    const double binary = log_bound / log_two;
    const double exponent = std::floor(binary);
    const double mantissa = std::exp2(binary - exponent) * (1.0 + 0x1p-40);
    return tracked_detail::normalized(
        tracked<Real>{precision<Real>::from_double(0.0), mantissa, static_cast<std::int64_t>(exponent)});
}

// ln sum_i e^(l_i) for the LOGS given, rounded up (a sum of positive terms
// in binary64 is within count units of itself; 1e-9 covers that).
inline double log_sum(const double* logs, std::int32_t count) {
    double largest = -std::numeric_limits<double>::infinity();
    for (std::int32_t i = 0; i < count; ++i) {
        largest = std::max(largest, logs[i]);
    }
    if (!(largest > -std::numeric_limits<double>::infinity()) || !std::isfinite(largest)) {
        return largest;
    }
    double sum = 0.0;
    for (std::int32_t i = 0; i < count; ++i) {
        sum += std::exp(logs[i] - largest);
    }
    return largest + std::log(sum) + 1e-9;
}

// The bounds on the remainders of the three sums of order N for every n up
// to TOP, as logarithms relative to the scale z^-1/2 of the sums: from
// LOG_REST[nu] (ln of the bound on |rest_nu|), the binomial weights and
// r at most R_HIGH, z at most Z_HIGH.
struct remainder_logs {
    double G[expanded_sum_order + 1], z_G[expanded_sum_order + 1], r_G[expanded_sum_order + 1];
};

inline void sum_remainders(const double* log_rest, std::int32_t top, double r_high, double z_high,
                           remainder_logs& out) {
    const double log_r = std::log(r_high);
    for (std::int32_t n = 1; n <= top; ++n) {
        double g[expanded_sum_order + 1], d[3 * (expanded_sum_order + 1)], w[expanded_sum_order + 1];
        std::int32_t count_w = 0;
        double log_binomial = 0.0;  // ln binom(n, m)
        for (std::int32_t m = 0; m <= n; ++m) {
            const double weight = log_binomial + static_cast<double>(m) * log_r;
            g[m] = weight + log_rest[std::abs(m - 1)];
            // (|rest_m| + |rest_|m-2||) / 2 + |rest_|m-1||
            d[3 * m] = weight + log_rest[m] - log_two;
            d[3 * m + 1] = weight + log_rest[std::abs(m - 2)] - log_two;
            d[3 * m + 2] = weight + log_rest[std::abs(m - 1)];
            if (m > 0) {
                w[count_w++] = weight + std::log(static_cast<double>(m)) + log_rest[m - 1];
            }
            log_binomial += std::log(static_cast<double>(n - m) / static_cast<double>(m + 1));
        }
        out.G[n] = log_sum(g, n + 1);
        out.z_G[n] = log_sum(d, 3 * (n + 1)) + std::log(z_high);
        out.r_G[n] = log_sum(w, count_w);
    }
}

// sum_{j<=n} binom(n, j) (-r)^j delta^(n-j) D[j], the binomial transform
// of the differences D.
template <class Real>
tracked<Real> transformed(std::int32_t n, const tracked<Real>* powers_of_minus_r, const tracked<Real>* powers_of_delta,
                          const tracked<Real>* differences) {
    tracked<Real> sum = exact<Real>(0.0);
    double binomial = 1.0;  // binom(n, j), exact: at most binom(29, 14) < 2^27
    for (std::int32_t j = 0; j <= n; ++j) {
        sum = sum + ((powers_of_minus_r[j] * powers_of_delta[n - j]) * binomial) * differences[j];
        binomial = binomial * static_cast<double>(n - j) / static_cast<double>(j + 1);
    }
    return sum;
}

}  // namespace expanded_detail

// G(1..TOP) (and with PARTIALS z G_z and r G_r) for the component with
// Bessel argument Z, ratio R and DELTA = 1 - R, by the expansion; false
// (OUT untouched) below asymptotic_switch, where the expansion is not used.
// POWERS_OF_MINUS_R holds (-r)^j for j = 0..TOP.
template <class Real>
bool expanded_binomial_sums(const tracked<Real>& z, const tracked<Real>& r, const tracked<Real>& delta,
                            const tracked<Real>* powers_of_minus_r, std::int32_t top, bool partials,
                            expanded_sums<Real>& out) {
    const double z_low = bessel_detail::argument_below(z);
    if (!(z_low >= asymptotic_switch) || top > expanded_sum_order || unbounded(r) || unbounded(delta)) {
        return false;
    }
    const double z_high = magnitude(z) * (1.0 + 2.0 * relative_error(z)) * (1.0 + 0x1p-50);
    const double r_high = (magnitude(r) + absolute_error(r)) * (1.0 + 0x1p-50);
    const std::int32_t highest_difference = top + 2;

    const tracked<Real> inverse_z = exact<Real>(1.0) / z;
    const tracked<Real> root = sqrt(inverse_z);
    tracked<Real> powers_of_delta[expanded_sum_order + 1];
    powers_of_delta[0] = exact<Real>(1.0);
    for (std::int32_t i = 1; i <= top; ++i) {
        powers_of_delta[i] = powers_of_delta[i - 1] * delta;
    }

    // F_j(z) = sum_{k<N} D^j P_k(0) z^-k, extended as N grows.
    tracked<Real> F[bessel_difference_top + 1];
    std::fill(F, F + highest_difference + 1, exact<Real>(0.0));
    tracked<Real> power = exact<Real>(1.0);  // z^-k
    std::int32_t terms = 0;
    bessel_detail::expansion_remainder remainders[expanded_sum_order + 1];
    for (std::int32_t nu = 0; nu <= top; ++nu) {
        remainders[nu] = bessel_detail::expansion_remainder(nu);
    }
    for (std::int32_t wanted = expanded_first_terms;; wanted = std::min(wanted + expanded_term_step,
                                                                         bessel_difference_terms)) {
        for (; terms < wanted; ++terms) {
            for (std::int32_t j = 0; j <= highest_difference; ++j) {
                F[j] = F[j] + constant<Real>(bessel_differences[terms][j], 0x1p-200) * power;
            }
            power = power * inverse_z;
            for (std::int32_t nu = 0; nu <= top; ++nu) {
                remainders[nu].add_term();
            }
        }
        double log_rest[expanded_sum_order + 1];
        for (std::int32_t nu = 0; nu <= top; ++nu) {
            log_rest[nu] = remainders[nu].log_bound(z_low);
        }
        expanded_detail::remainder_logs logs;
        expanded_detail::sum_remainders(log_rest, top, r_high, z_high, logs);

        // The differences of each sum's f at 0 (the header's table).
        tracked<Real> of_G[expanded_sum_order + 2], of_z_G[expanded_sum_order + 1], of_r_G[expanded_sum_order + 1];
        for (std::int32_t j = 0; j <= top + 1; ++j) {
            of_G[j] = F[j] + F[j + 1];
        }
        if (partials) {
            for (std::int32_t j = 0; j <= top; ++j) {
                of_z_G[j] = (z * F[j + 2]) * 0.5;
                of_r_G[j] = j == 0 ? exact<Real>(0.0) : (of_G[j - 1] + of_G[j]) * static_cast<double>(j);
            }
        }
        bool settled = true;
        const double log_target = std::log(precision<Real>::truncation);
        for (std::int32_t n = 1; n <= top; ++n) {
            const tracked<Real> sum = expanded_detail::transformed(n, powers_of_minus_r, powers_of_delta, of_G);
            out.G[n] = root * (sum + expanded_detail::error_of_log<Real>(logs.G[n]));
            settled = settled && logs.G[n] - expanded_detail::log_magnitude(sum) <= log_target;
            if (partials) {
                const tracked<Real> z_sum = expanded_detail::transformed(n, powers_of_minus_r, powers_of_delta, of_z_G);
                const tracked<Real> r_sum = expanded_detail::transformed(n, powers_of_minus_r, powers_of_delta, of_r_G);
                out.z_G[n] = root * (z_sum + expanded_detail::error_of_log<Real>(logs.z_G[n]));
                out.r_G[n] = root * (r_sum + expanded_detail::error_of_log<Real>(logs.r_G[n]));
            }
        }
        if (settled || terms >= bessel_difference_terms) {
            return true;
        }
    }
}

}  // namespace quarrix::mathematics
