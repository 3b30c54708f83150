// Exact scaled Bessel values sqrt(2 pi) e^-z I_nu(z), nu = 0..top, with a
// bound on each error, in any tracked precision: from asymptotic_switch on
// by the large-argument expansion with its proven remainder (below), else
// as follows.
//
// Miller's downward recurrence I_{k-1} = (2k / z) I_k + I_{k+1}, started at
// an order K with the true ratio I_K / I_{K-1}, and normalised by Neumann's
// sum e^z = I_0 + 2 sum_{k>=1} I_k, which gives e^-z I_nu without an
// exponential and without overflow (every value is known up to one common
// factor, which the tracked values' kept-apart exponent carries).  Every quantity is positive, so the
// recurrence and the sum lose nothing to cancellation: their rounding grows
// by a few units per step, and tracked<> carries it.
//
// The ratio r_k = I_{k+1} / I_k obeys r_{k-1} = 1 / (2k/z + r_k) (the
// recurrence divided by I_k), a continued fraction whose map is decreasing
// and contracting, and 0 < r_k < q_k = z / (k + 1/2 + sqrt((k + 1/2)^2 + z^2))
// (Amos 1974; Segura 2011 proves the sharper bound with (k + 3/2)^2 under
// the root).  Started from the bracket [0, q_D] at a depth D and run down
// to K, the bracket closes around r_{K-1}: its midpoint starts the
// recurrence, its half-width enters the bound.  The Neumann sum is cut at
// K: the orders above add at most I_K q_K / (1 - q_K), since q_k falls with
// k, which enters the sum's bound.  K is chosen by an estimate so that this
// is below the precision's truncation target, checked, and doubled until
// it is; D likewise until the bracket is that narrow.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "math/mathematics_limits.hpp"
#include "math/tracked.hpp"

namespace quarrix::mathematics {

// sqrt(2 pi) as binary64 pieces whose sum is within 1.15 x 2^-220 of it
// (relative; the last piece is the remainder rounded to binary64).
inline constexpr double sqrt_two_pi_pieces[4] = {0x1.40d931ff62706p+1, -0x1.a6a0d6f814637p-53,
                                                 -0x1.311d073060acep-107, 0x1.6000b50dc2f41p-164};

namespace bessel_detail {

// The upper bound q_k of I_{k+1}(z) / I_k(z).
inline double ratio_bound(double k, double z) {
    const double h = k + 0.5;
    return z / (h + std::sqrt(h * h + z * z));
}

// The same bound divided by z, which stays near 1/(2k + 1) however small
// z is; it falls as z grows.
inline double scaled_ratio_bound(double k, double z) {
    const double h = k + 0.5;
    return 1.0 / (h + std::sqrt(h * h + z * z));
}

// r_{K-1} = I_K / I_{K-1}, carried as rho = r / z, which obeys
//   rho_{k-1} = 1 / (2k + z^2 rho_k)
// (the recurrence divided by z I_k): no quotient by z, so the bracket
// stays representable for every z, 2^-1074 included.  The map is
// decreasing and contracting (its slope is -r_{k-1}^2), so the bracket
// [0, q_D / z] at depth D closes around rho_{K-1}; its midpoint, times z,
// starts the recurrence, and its half-width enters the bound.  A relative
// error d of z^2 moves each step's denominator by at most d of itself
// besides what rho_k brings, so rho_{K-1} moves by at most (D - K + 1) d
// of itself.  An infinite bound when even depth bessel_start_limit does
// not close the bracket.
template <class Real>
tracked<Real> start_ratio(std::int32_t K, const tracked<Real>& z) {
    const double mz = magnitude(z);
    const double z_relative = relative_error(z);
    const double z_low = mz * (1.0 - 2.0 * z_relative) * (1.0 - 0x1p-50);  // below the exact z
    const tracked<Real> z_square = z * z;
    const Real square = precision<Real>::ldexp(z_square.value, static_cast<int>(std::clamp<std::int64_t>(
                                                                    z_square.exponent, -tracked_detail::shift_limit,
                                                                    tracked_detail::shift_limit)));
    const double wanted = std::log(precision<Real>::truncation);
    const double depth = std::ceil(std::sqrt(static_cast<double>(K) * K + 2.0 * mz * -wanted)) + 8.0;
    const Real one = precision<Real>::from_double(1.0);
    for (double D = std::min(depth, static_cast<double>(bessel_start_limit));;
         D = std::min(2.0 * D, static_cast<double>(bessel_start_limit))) {
        Real low = precision<Real>::from_double(0.0);
        Real high = precision<Real>::from_double(scaled_ratio_bound(D, std::max(z_low, 0.0)));
        for (std::int32_t k = static_cast<std::int32_t>(D); k >= K; --k) {
            const Real step = precision<Real>::from_double(2.0 * static_cast<double>(k));
            const Real next_low = one / (step + square * high);  // the map is decreasing: the ends swap
            high = one / (step + square * low);
            low = next_low;
        }
        const double width = precision<Real>::to_double(high - low);
        const double middle_magnitude = precision<Real>::to_double(high);
        const bool closed = width <= precision<Real>::truncation * middle_magnitude;
        if (closed || D >= bessel_start_limit) {
            // Each step's rounding (a product, a sum and a quotient, all of
            // positive values, relative) stays of its own size through the
            // contracting map: a generous 16 units per step; z^2 underflowing
            // to 0 for z below 2^-537 moves rho by less than 2^-1074.
            const double steps = D - static_cast<double>(K) + 1.0;
            const double rounding = 16.0 * steps * precision<Real>::div_unit * middle_magnitude;
            const double drift = steps * relative_error(z_square);
            const double from_z = drift * 1.01 * middle_magnitude;
            const double error = closed && drift < 0.01
                                     ? tracked_detail::bound(width / 2.0 + rounding + from_z + 0x1p-1074)
                                     : tracked_detail::infinite;
            return z * with_error<Real>(precision<Real>::divided(low + high, 2.0), error);
        }
    }
}

// Debye's estimate of ln(e^-z I_k(z)), good to a few per cent of its
// size: only the start order is chosen by it, and the tail bound that
// follows is rigorous (a start found too low is doubled).
inline double log_scaled_bessel_estimate(double k, double z) {
    const double root = std::sqrt(k * k + z * z);
    return root - z + k * std::log(z / (k + root)) - 0.5 * std::log(2.0 * 3.141592653589793 * root);
}

// The start order: above the orders wanted, and where e^-z I_K(z) is
// below the truncation target with a margin of e^-4.
inline std::int32_t start_order(std::int32_t top, double z, double truncation) {
    const double wanted = std::log(truncation) - 4.0;
    double low = static_cast<double>(top) + 4.0, high = low;
    while (log_scaled_bessel_estimate(high, z) > wanted && high < bessel_start_limit) {
        high *= 2.0;
    }
    while (high - low > 1.0) {  // the estimate falls with the order
        const double middle = std::floor((low + high) / 2.0);
        (log_scaled_bessel_estimate(middle, z) > wanted ? low : high) = middle;
    }
    return static_cast<std::int32_t>(std::min(high, static_cast<double>(bessel_start_limit)));
}

// The large-argument expansion, from the integral
//   e^-x I_nu(x) = (x/2)^nu / (sqrt(pi) Gamma(nu + 1/2)) int_0^2 (s (2 - s))^a e^-xs ds,  a = nu - 1/2,
// with (1 - s/2)^a = sum_{k<N} c_k (s/2)^k + R_N, c_k = (-1)^k binom(a, k):
//   S_nu(x) = x^-1/2 (sum_{k<N} t_k + rest),  t_k = t_{k-1} ((2k - 1)^2 - 4 nu^2) / (8k x),  t_0 = 1.
// For N > a the c_k with k >= N share one sign, so R_N(w) / w^N rises on
// [0, 1] and |R_N(w)| <= w^N |R_N(1)| = w^N |P_N(1)| (P_N the partial sum;
// (1 - 1)^a = 0); the polynomial's integral over [2, inf), which the
// terms t_k include, is at most C_N 2^-N Gamma(a + N + 1) (2/x)^(a+N+1) e^-x
// (C_N the sum of |c_k|, s/2 >= 1 there, e^-xs <= e^-x e^-xs/2).  Relative
// to the leading term:
//   |rest| <= (nu + 1/2)_N x^-N (|P_N(1)| 2^-N + C_N 2^(a+1) e^-x).
struct expansion_length {
    std::int32_t terms = 0;  // 0: no N up to the limit meets the target
    double remainder = 0.0;  // the bound on |rest|
};

inline constexpr std::int32_t expansion_term_limit = 160;

// The remainder bound above for one order, as the number of terms N grows
// one at a time: c_k, P_N(1) and C_N are carried along.
class expansion_remainder {
public:
    explicit expansion_remainder(std::int32_t nu = 0) : a_(static_cast<double>(nu) - 0.5) {}

    std::int32_t terms() const { return terms_; }

    // One more term: N becomes N + 1.
    void add_term() {
        const std::int32_t k = terms_;
        if (k > 0) {
            c_ = c_ * (static_cast<double>(k - 1) - a_) / static_cast<double>(k);
        }
        partial_ += c_;
        absolute_ += std::fabs(c_);
        ++terms_;
    }

    // ln of the bound on |rest| with the present N terms at X_LOW (at most
    // the exact argument), rounded up; infinite while N <= nu - 1/2, where
    // the bound does not hold.
    double log_bound(double x_low) const {
        const double N = static_cast<double>(terms_);
        if (N <= a_) {
            return std::numeric_limits<double>::infinity();
        }
        // |P_N(1)| as computed plus what N roundings of partial sums of
        // size at most C_N can have taken away, and C_N rounded up alike.
        const double margin = 4.0 * N * 0x1p-53 * absolute_;
        const double p_bound = std::fabs(partial_) + margin + 0x1p-1000;
        const double c_bound = absolute_ * (1.0 + margin);
        const double first = std::log(p_bound) - N * std::log(2.0);
        const double second = std::log(c_bound) + (a_ + 1.0) * std::log(2.0) - x_low;
        const double larger = std::max(first, second);
        const double log_sum = larger + std::log1p(std::exp(std::min(first, second) - larger));
        const double log_pochhammer = std::lgamma(a_ + 1.0 + N) - std::lgamma(a_ + 1.0);
        // lgamma and the logarithms are good to far better than 1e-6 here.
        return log_pochhammer - N * std::log(x_low) + log_sum + 1e-6;
    }

private:
    double a_;
    double c_ = 1.0, partial_ = 0.0, absolute_ = 0.0;  // c_k, P_N(1), C_N
    std::int32_t terms_ = 0;
};

// The fewest terms N > nu - 1/2 whose remainder bound at X_LOW (at most
// the exact argument; the bound falls as x grows) meets TARGET.
inline expansion_length expansion_terms(std::int32_t nu, double x_low, double target) {
    expansion_remainder remainder(nu);
    const double log_target = std::log(target);
    while (remainder.terms() < expansion_term_limit) {
        remainder.add_term();
        const double log_rest = remainder.log_bound(x_low);
        if (log_rest <= log_target) {
            return {remainder.terms(), log_rest < -700.0 ? 0x1p-1000 : std::exp(log_rest)};
        }
    }
    return {};
}

// A binary64 at most the exact argument z (its computed magnitude less
// its bound, less what the magnitude's own rounding may hide), capped at
// binary64's largest: the remainder bounds fall as the argument grows.
template <class Real>
double argument_below(const tracked<Real>& z) {
    const double mz = magnitude(z);
    return std::min(mz, std::numeric_limits<double>::max()) * (1.0 - 2.0 * relative_error(z)) * (1.0 - 0x1p-50);
}

}  // namespace bessel_detail

// S_nu(z), nu = 0..TOP, by the large-argument expansion, where for every
// order a number of terms up to expansion_term_limit meets the precision's
// truncation target; false (OUT untouched) where one does not.  Its cost
// does not grow with z, and it reaches every z, beyond binary64's range
// too (the kept-apart exponent).
template <class Real>
bool expanded_scaled_bessel_values(const tracked<Real>& z, std::int32_t top, tracked<Real>* out) {
    const double mz = magnitude(z);
    if (!(mz >= asymptotic_switch) || top > highest_expansion_order) {
        return false;
    }
    const double z_low = bessel_detail::argument_below(z);
    bessel_detail::expansion_length lengths[highest_expansion_order + 1];
    for (std::int32_t nu = 0; nu <= top; ++nu) {
        lengths[nu] = bessel_detail::expansion_terms(nu, z_low, precision<Real>::truncation);
        if (lengths[nu].terms == 0) {
            return false;
        }
    }
    const tracked<Real> inverse_z = exact<Real>(1.0) / z;
    const tracked<Real> root = sqrt(inverse_z);
    for (std::int32_t nu = 0; nu <= top; ++nu) {
        tracked<Real> term = exact<Real>(1.0);
        tracked<Real> sum = term;
        const double four_nu_squared = 4.0 * static_cast<double>(nu) * static_cast<double>(nu);
        for (std::int32_t k = 1; k < lengths[nu].terms; ++k) {
            const double odd = static_cast<double>(2 * k - 1);
            term = ((term * (odd * odd - four_nu_squared)) / (8.0 * static_cast<double>(k))) * inverse_z;
            sum = sum + term;
        }
        out[nu] = root * (sum + with_error<Real>(precision<Real>::from_double(0.0), lengths[nu].remainder));
    }
    return true;
}

// OUT[nu] = sqrt(2 pi) e^-z I_nu(z) for nu = 0..TOP, z >= 0 with its bound.
// Returns false when z is out of reach (not finite, or so large that the
// recurrence would pass its limit): OUT then holds unbounded values.
template <class Real>
bool scaled_bessel_values(const tracked<Real>& z, std::int32_t top, tracked<Real>* out) {
    const tracked<Real> sqrt_two_pi = constant<Real>(sqrt_two_pi_pieces, 0x1p-219);
    if (unbounded(z) || !std::isfinite(tracked_detail::scaled_magnitude(z))) {
        std::fill(out, out + top + 1, unbounded_value<Real>());
        return false;
    }
    if (exact_zero(z)) {
        out[0] = sqrt_two_pi;
        std::fill(out + 1, out + top + 1, exact<Real>(0.0));
        return true;
    }
    if (!(relative_error(z) < 0.5)) {
        // z within its bound of 0 (or near it), and then below 1:
        // sqrt(2 pi) e^-z I_0(z) moves by at most sqrt(2 pi) z from its
        // value at 0 and e^-z I_nu(z) <= z/2 for nu >= 1.
        const tracked<Real> spread{precision<Real>::from_double(0.0),
                                   tracked_detail::bound(2.6 * (tracked_detail::scaled_magnitude(z) + z.error)),
                                   z.exponent};
        if (!(magnitude(z) + absolute_error(z) <= 1.0)) {
            std::fill(out, out + top + 1, unbounded_value<Real>());
            return false;
        }
        out[0] = sqrt_two_pi + spread;
        std::fill(out + 1, out + top + 1, spread);
        return true;
    }
    if (expanded_scaled_bessel_values(z, top, out)) {
        return true;
    }
    const double mz = magnitude(z);
    if (!(mz <= bessel_argument_limit)) {
        std::fill(out, out + top + 1, unbounded_value<Real>());
        return false;
    }
    const tracked<Real> inverse_z = exact<Real>(1.0) / z;
    for (std::int32_t start = bessel_detail::start_order(top, mz, precision<Real>::truncation);;
         start = std::min(2 * start, bessel_start_limit)) {
        // Values on one common scale, which the kept-apart exponent carries:
        // nothing overflows however far the recurrence grows.
        tracked<Real> current = exact<Real>(1.0);                       // ~ I_{K-1}
        tracked<Real> upper = bessel_detail::start_ratio(start, z);     // ~ I_K
        if (unbounded(upper)) {
            break;
        }
        const tracked<Real> top_value = upper;  // I_K, for the tail
        tracked<Real> neumann = upper;          // sum of I_k, k = 1..K
        for (std::int32_t k = start - 1; k >= 1; --k) {
            if (k <= top) {
                out[k] = current;
            }
            neumann = neumann + current;
            const tracked<Real> lower = (current * inverse_z) * (2.0 * static_cast<double>(k)) + upper;
            upper = current;
            current = lower;
        }
        out[0] = current;  // ~ I_0
        tracked<Real> total = out[0] + neumann * 2.0;  // ~ e^z
        // The orders above K are missing from the sum: at most
        // I_K q_K / (1 - q_K) of them, relative to the sum below.
        const double q = bessel_detail::ratio_bound(static_cast<double>(start), mz + absolute_error(z));
        const double tail = magnitude_ratio(top_value, total) * q / (1.0 - q);
        const bool settled = tail <= precision<Real>::truncation;
        if (!settled && start < bessel_start_limit) {
            continue;
        }
        // The true sum lies in [total, total (1 + 2 tail)].
        total.error = settled ? tracked_detail::bound(total.error + 2.0 * tail * tracked_detail::scaled_magnitude(total))
                              : tracked_detail::infinite;
        const tracked<Real> factor = sqrt_two_pi / total;
        for (std::int32_t nu = 0; nu <= top; ++nu) {
            out[nu] = out[nu] * factor;
        }
        return settled;
    }
    std::fill(out, out + top + 1, unbounded_value<Real>());
    return false;
}

}  // namespace quarrix::mathematics
