// Exact scaled Bessel values sqrt(2 pi) e^-z I_nu(z), nu = 0..top, with a
// bound on each error, in any tracked precision.
//
// Miller's downward recurrence I_{k-1} = (2k / z) I_k + I_{k+1}, started at
// an order K with the true ratio I_K / I_{K-1}, and normalised by Neumann's
// sum e^z = I_0 + 2 sum_{k>=1} I_k, which gives e^-z I_nu without an
// exponential and without overflow (every value is known up to one common
// factor, rescaled by powers of two).  Every quantity is positive, so the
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

// r_{K-1} = I_K / I_{K-1} from the bracket [0, q_D] carried down from
// depth D to K; the value's bound is the bracket's half-width.  An
// infinite bound when even depth bessel_start_limit does not close it.
template <class Real>
tracked<Real> start_ratio(std::int32_t K, double z, const tracked<Real>& inverse_z) {
    const double wanted = std::log(precision<Real>::truncation);
    const double depth = std::ceil(std::sqrt(static_cast<double>(K) * K + 2.0 * z * -wanted)) + 8.0;
    for (double D = std::min(depth, static_cast<double>(bessel_start_limit));; D = std::min(2.0 * D, static_cast<double>(bessel_start_limit))) {
        const Real twice_inverse_z = precision<Real>::times(inverse_z.value, 2.0);
        Real low = precision<Real>::from_double(0.0);
        Real high = precision<Real>::from_double(ratio_bound(D, z));
        const Real one = precision<Real>::from_double(1.0);
        for (std::int32_t k = static_cast<std::int32_t>(D); k >= K; --k) {
            const Real step = precision<Real>::times(twice_inverse_z, static_cast<double>(k));
            const Real next_low = one / (step + high);   // the map is decreasing: the ends swap
            high = one / (step + low);
            low = next_low;
        }
        const double width = precision<Real>::to_double(high - low);
        const double middle_magnitude = precision<Real>::to_double(high);
        if (width <= precision<Real>::truncation * middle_magnitude || D >= bessel_start_limit) {
            tracked<Real> ratio{precision<Real>::divided(low + high, 2.0), 0.0};
            // The map contracts, so each step's rounding (a quotient and a
            // sum, relative) and 1/z's error stay of their own size at the
            // end: a generous allowance of 16 units per step plus the error
            // of 1/z times the steps' sensitivity, below (D - K + 1) z^-1 e.
            const double steps = D - static_cast<double>(K) + 1.0;
            const double rounding = 16.0 * steps * precision<Real>::div_unit * middle_magnitude;
            const double from_z = steps * D * 2.0 * inverse_z.error * middle_magnitude;
            const bool closed = width <= precision<Real>::truncation * middle_magnitude;
            ratio.error = closed ? tracked_detail::bound(width / 2.0 + rounding + from_z) : tracked_detail::infinite;
            return ratio;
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

inline constexpr int rescale_exponent = 600;

}  // namespace bessel_detail

// OUT[nu] = sqrt(2 pi) e^-z I_nu(z) for nu = 0..TOP, z >= 0 with its bound.
// Returns false when z is out of reach (not finite, or so large that the
// recurrence would pass its limit): OUT then holds infinite bounds.
template <class Real>
bool scaled_bessel_values(const tracked<Real>& z, std::int32_t top, tracked<Real>* out) {
    const tracked<Real> sqrt_two_pi = constant<Real>(sqrt_two_pi_pieces, 0x1p-219);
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
    const tracked<Real> inverse_z = exact<Real>(1.0) / z;
    for (std::int32_t start = bessel_detail::start_order(top, mz, precision<Real>::truncation);;
         start = std::min(2 * start, bessel_start_limit)) {
        tracked<Real> current = exact<Real>(1.0);                                     // ~ I_{K-1}
        tracked<Real> upper = bessel_detail::start_ratio(start, mz, inverse_z);        // ~ I_K
        if (!std::isfinite(upper.error)) {
            break;
        }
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
        const double q = bessel_detail::ratio_bound(static_cast<double>(start), mz + z.error);
        const double tail = (magnitude(top_value) + top_value.error) * q / (1.0 - q);
        tracked<Real> total = out[0] + neumann * 2.0;  // ~ e^z
        const bool settled = tail <= precision<Real>::truncation * magnitude(total);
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
    for (std::int32_t nu = 0; nu <= top; ++nu) {
        out[nu] = {z.value, tracked_detail::infinite};
    }
    return false;
}

}  // namespace quarrix::mathematics
