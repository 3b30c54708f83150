// Exact scaled Bessel values sqrt(2 pi) e^-z I_nu(z), nu = 0..top, with a
// bound on each error, in any tracked precision.
//
// Miller's downward recurrence I_{k-1} = (2k / z) I_k + I_{k+1}, started at
// an order K with the true ratio I_{K-1} / I_K, and normalised by
// Neumann's sum e^z = I_0 + 2 sum_{k>=1} I_k, which gives e^-z I_nu without
// an exponential and without overflow (every value is known up to one
// common factor, rescaled by powers of two).  Every quantity is positive,
// so the recurrence and the sum lose nothing to cancellation: their
// rounding grows by a few units per step, and tracked<> carries it.
//
// The start comes from the power series
//   I_nu(z) = (z/2)^nu / nu! s_nu,   s_nu = sum_j w^j / (j! (nu+1)_j),  w = z^2/4,
// of positive terms whose ratio w / ((j+1)(nu+j+1)) falls: once it is at
// most 1/2, the rest of the series is at most the last term.  So
//   y_K = s_K,  y_{K-1} = (2K / z) s_{K-1}
// stand in the ratio I_{K-1} : I_K.  The Neumann sum is cut at K: since
// I_{k+1} / I_k <= z / (2k + 2) (term by term in the series), the orders
// above K add at most I_K q / (1 - q), q = z / (2K + 2) < 1, which enters
// the sum's bound.  K is chosen by an estimate so that this is below the
// precision's truncation target, checked, and doubled until it is.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "quarrix/core/mathematics/limits.hpp"
#include "quarrix/core/mathematics/tracked.hpp"

namespace quarrix::mathematics {

// sqrt(2 pi) as binary64 pieces, exact to 2^-220 relative.
inline constexpr double sqrt_two_pi_pieces[4] = {0x1.40d931ff62706p+1, -0x1.a6a0d6f814637p-53,
                                                 -0x1.311d073060acep-107, 0x1.6000b50dc2f41p-164};

namespace bessel_detail {

// s_nu(z) above, with the truncated rest in its bound.
template <class Real>
tracked<Real> series_of_order(std::int32_t nu, const tracked<Real>& w) {
    tracked<Real> term = exact<Real>(1.0);
    tracked<Real> sum = term;
    const double mw = magnitude(w) + w.error;
    for (std::int32_t j = 0;; ++j) {
        const double divisor = static_cast<double>(j + 1) * static_cast<double>(nu + j + 1);
        const double ratio = mw / divisor;
        if (ratio <= 0.5 && magnitude(term) + term.error <= precision<Real>::truncation * magnitude(sum)) {
            // The rest is at most term (ratio + ratio^2 + ...) <= term.
            sum.error = tracked_detail::bound(sum.error + magnitude(term) + term.error);
            return sum;
        }
        if (j > series_term_limit) {
            sum.error = tracked_detail::infinite;
            return sum;
        }
        term = (term * w) / divisor;
        sum = sum + term;
    }
}

// Debye's estimate of ln(e^-z I_k(z)), good to a few per cent of its
// size: only the start order is chosen by it, and the tail bound that
// follows is rigorous (a start found too low is doubled).
inline double log_scaled_bessel_estimate(double k, double z) {
    const double root = std::sqrt(k * k + z * z);
    return root - z + k * std::log(z / (k + root)) - 0.5 * std::log(2.0 * 3.141592653589793 * root);
}

// The start order: above the orders wanted, above z/2 (so that the
// tail's ratio q is below 1), and where e^-z I_K(z) is below the
// truncation target with a margin of e^-4.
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
    const double order = std::max(high, std::floor(z / 2.0) + 2.0);
    return static_cast<std::int32_t>(std::min(order, static_cast<double>(bessel_start_limit)));
}

inline constexpr int rescale_exponent = 600;

}  // namespace bessel_detail

// OUT[nu] = sqrt(2 pi) e^-z I_nu(z) for nu = 0..TOP, z >= 0 with its bound.
// Returns false when z is out of reach (not finite, or so large that the
// recurrence would pass its limit): OUT then holds infinite bounds.
template <class Real>
bool scaled_bessel_values(const tracked<Real>& z, std::int32_t top, tracked<Real>* out) {
    const tracked<Real> sqrt_two_pi = constant<Real>(sqrt_two_pi_pieces, 0x1p-220);
    const double mz = magnitude(z);
    if (!std::isfinite(mz) || !std::isfinite(z.error) || mz > bessel_argument_limit) {
        for (std::int32_t nu = 0; nu <= top; ++nu) {
            out[nu] = {z.value, tracked_detail::infinite};
        }
        return false;
    }
    if (mz <= z.error) {
        // z within its bound of 0: sqrt(2 pi) e^-z I_0(z) moves by at most
        // sqrt(2 pi) z and e^-z I_nu(z) <= z/2 for nu >= 1 (0 <= z <= 1).
        if (exact_zero(z)) {
            out[0] = sqrt_two_pi;
            for (std::int32_t nu = 1; nu <= top; ++nu) {
                out[nu] = exact<Real>(0.0);
            }
            return true;
        }
        const double spread = 2.6 * (mz + z.error);
        out[0] = {sqrt_two_pi.value, tracked_detail::bound(sqrt_two_pi.error + spread)};
        for (std::int32_t nu = 1; nu <= top; ++nu) {
            out[nu] = {precision<Real>::from_double(0.0), tracked_detail::bound(spread)};
        }
        return true;
    }
    const tracked<Real> w = (z * z) / 4.0;
    const tracked<Real> inverse_z = exact<Real>(1.0) / z;
    for (std::int32_t start = bessel_detail::start_order(top, mz, precision<Real>::truncation);;
         start = std::min(2 * start, bessel_start_limit)) {
        tracked<Real> upper = bessel_detail::series_of_order(start, w);                        // ~ I_K
        tracked<Real> current = (bessel_detail::series_of_order(start - 1, w) * inverse_z) *
                                (2.0 * static_cast<double>(start));                           // ~ I_{K-1}
        tracked<Real> top_value = upper;  // I_K on the current scale, for the tail
        tracked<Real> neumann = upper;    // sum of I_k, k = 1..K
        for (std::int32_t k = start - 1; k >= 1; --k) {
            if (k <= top) {
                out[k] = current;
            }
            neumann = neumann + current;
            const tracked<Real> lower = (current * inverse_z) * (2.0 * static_cast<double>(k)) + upper;
            upper = current;
            current = lower;
            if (magnitude(current) > std::ldexp(1.0, bessel_detail::rescale_exponent)) {
                const int down = -bessel_detail::rescale_exponent;
                current = scaled_by_power_of_two(current, down);
                upper = scaled_by_power_of_two(upper, down);
                neumann = scaled_by_power_of_two(neumann, down);
                top_value = scaled_by_power_of_two(top_value, down);
                for (std::int32_t nu = k; nu <= top; ++nu) {
                    out[nu] = scaled_by_power_of_two(out[nu], down);
                }
            }
        }
        out[0] = current;  // ~ I_0
        const double q = (mz + z.error) / (2.0 * static_cast<double>(start) + 2.0);
        const double tail = (magnitude(top_value) + top_value.error) * q / (1.0 - q);
        tracked<Real> total = out[0] + neumann * 2.0;  // ~ e^z
        const bool settled = q < 1.0 && tail <= precision<Real>::truncation * magnitude(total);
        if (!settled && start < bessel_start_limit) {
            continue;
        }
        // The orders above K are missing from the sum: the true sum lies in
        // [total, total + 2 tail].
        total.error = settled ? tracked_detail::bound(total.error + 2.0 * tail) : tracked_detail::infinite;
        const tracked<Real> factor = sqrt_two_pi / total;
        for (std::int32_t nu = 0; nu <= top; ++nu) {
            out[nu] = out[nu] * factor;
        }
        return settled;
    }
}

}  // namespace quarrix::mathematics
