// The modified Bessel functions in vector lanes, each lane with the
// operations of core/bessel/bessel_scalar.hpp in their order: BESSELSCALED's 12-term
// expansion for several orders or arguments, the Miller recurrences of all
// orders 2..2M+1 of one argument stepping together, and BESSELMODIFIED of
// order 1 for the zero-order coefficients.
#pragma once

#include <cfloat>
#include <cmath>
#include <cstdint>

#include "core/bessel/bessel.hpp"
#include "core/bessel/bessel_scalar.hpp"
#include "core/bessel/bessel_tables.hpp"
#include "core/exp/exp.hpp"
#include "core/exp/exp_lanes.hpp"
#include "core/numbers/binary32.hpp"
#include "core/numbers/ipow.hpp"
#include "core/numbers/sqrt.hpp"
#include "core/series/series_orders.hpp"
#include "core/simd/simd_vector.hpp"

namespace quarrix::lanes {
inline namespace QUARRIX_LANES_ISA {

using generic::max_fn_order;

// BESSELSCALED's 12-term expansion (Z > 10), as besselscaled forms it,
// for MU = 4 nu^2 in lanes and Z one argument (a double) or one per lane.
template <int Lanes, class Argument>
inline vec<Lanes> scaled_bessel_expansion(vec<Lanes> MU, Argument Z, Argument INVROOT) {
    vec<Lanes> SUM = broadcast<Lanes>(0.0);
    for (std::int32_t K = 1; K <= generic::asymptotic_terms; ++K) {
        vec<Lanes> TERM = broadcast<Lanes>(1.0);
        for (std::int32_t J = 0; J < K; ++J) {
            const double F = static_cast<double>(J) * 2.0 + 1.0;
            TERM = ((MU - F * F) * TERM) / (static_cast<double>(J + 1) * (Z * 8.0));
        }
        SUM = (sign_power(K) * TERM) + SUM;
    }
    return (SUM + 1.0) * INVROOT;
}

// BESSELSCALED(NU, Z) for NU = FIRST .. FIRST + Lanes - 1, Z > 10.
template <int Lanes>
vec<Lanes> scaled_bessel_orders_expansion(std::int32_t first, double Z) {
    double mu[most_lanes] = {};
    for (int lane = 0; lane < Lanes; ++lane) {
        const std::int32_t NORD = first + lane;
        mu[lane] = static_cast<double>(NORD * NORD) * 4.0;
    }
    return scaled_bessel_expansion<Lanes>(from_lanes<Lanes>(mu), Z, 1.0 / sqrt_binary64(Z));
}

// The Miller recurrences of BESSI for orders 2 .. TOP at one argument
// 0 < Z <= 10, every order in its own lane and every lane stepping as
// run_recurrence does: a lane starts at its own start index (before, it
// keeps the initial PREV = 0, CUR = 1, SAVED = 0), rescales when its own
// |CUR| passes the limit and saves PREV at its own order.  Then BESSI's
// normalisation, BESSELMODIFIED's division by e^Z and BESSELSCALED's
// factor, with I0 and e^Z formed once (they depend on Z alone).  An order
// whose recurrence broke down takes the scalar evaluation, which repairs
// it by the ascending series.
template <int Lanes>
void scaled_bessel_recurrences(std::int32_t top, double Z, double* BI) {
    constexpr std::int32_t group_count_max = (max_fn_order + Lanes - 1) / Lanes;
    const std::int32_t order_count = top - 1;  // orders 2..top
    const std::int32_t group_count = (order_count + Lanes - 1) / Lanes;
    vec<Lanes> PREV[group_count_max];
    vec<Lanes> CUR[group_count_max];
    vec<Lanes> SAVED[group_count_max];
    vec<Lanes> start[group_count_max];  // each lane's start index (0 for padding: never active)
    vec<Lanes> order[group_count_max];  // each lane's order (-1 for padding)
    std::int64_t group_start[group_count_max];  // the largest start index of the group
    for (std::int32_t g = 0; g < group_count; ++g) {
        double starts[Lanes];
        double orders[Lanes];
        group_start[g] = 0;
        for (int lane = 0; lane < Lanes; ++lane) {
            const std::int32_t NORD = 2 + g * Lanes + lane;
            const std::int64_t JSTART = NORD <= top ? bessi_start_index(NORD) : 0;
            starts[lane] = static_cast<double>(JSTART);
            orders[lane] = NORD <= top ? static_cast<double>(NORD) : -1.0;
            group_start[g] = JSTART > group_start[g] ? JSTART : group_start[g];
        }
        start[g] = load<Lanes>(starts);
        order[g] = load<Lanes>(orders);
        PREV[g] = broadcast<Lanes>(0.0);
        CUR[g] = broadcast<Lanes>(1.0);
        SAVED[g] = broadcast<Lanes>(0.0);
    }
    // Start indexes grow with the order: the groups still waiting for J
    // are the lowest ones, and they join as J comes down to their start.
    const double TWOBYX = 2.0 / Z;
    const double factor = static_cast<double>(generic::RENORM_FACTOR);
    std::int32_t first_group = group_count - 1;
    for (std::int64_t J = group_count > 0 ? group_start[group_count - 1] : 0; J >= 1; --J) {
        while (first_group > 0 && group_start[first_group - 1] >= J) {
            --first_group;
        }
        const double step = static_cast<double>(J) * TWOBYX;
        const double JD = static_cast<double>(J);
        for (std::int32_t g = first_group; g < group_count; ++g) {
            const vec<Lanes> NEXT = (step * CUR[g]) + PREV[g];
            const auto active = JD <= start[g];
            PREV[g] = active ? CUR[g] : PREV[g];
            CUR[g] = active ? NEXT : CUR[g];
            const auto rescale = active & (magnitude<Lanes>(CUR[g]) > generic::RENORM_LIMIT);
            SAVED[g] = rescale ? SAVED[g] * factor : SAVED[g];
            CUR[g] = rescale ? CUR[g] * factor : CUR[g];
            PREV[g] = rescale ? PREV[g] * factor : PREV[g];
            SAVED[g] = JD == order[g] ? PREV[g] : SAVED[g];
        }
    }
    const double I0F = round_to_binary32(generic::bessi0(Z));
    const double EXPZ = correctly_rounded_exp(Z);
    const double ROOT = generic::root_two_pi_binary64;
    for (std::int32_t g = 0; g < group_count; ++g) {
        const vec<Lanes> values = ROOT * (((SAVED[g] * I0F) / CUR[g]) / EXPZ);
        for (int lane = 0; lane < Lanes; ++lane) {
            const std::int32_t NORD = 2 + g * Lanes + lane;
            if (NORD > top) {
                break;
            }
            const double cur = lane_of<Lanes>(CUR[g], lane);
            const bool broke_down = !(cur - cur == 0.0) || std::fabs(lane_of<Lanes>(SAVED[g], lane)) < DBL_MIN;
            BI[NORD] = broke_down ? generic::scaled_bessel_value(NORD, Z) : lane_of<Lanes>(values, lane);
        }
    }
}

// BI[NU] = BESSELSCALED(NU, Z) for NU = 0..TOP.
template <int Lanes>
void scaled_bessel_orders(std::int32_t top, double Z, double* BI) {
    BI[0] = generic::scaled_bessel_value(0, Z);
    BI[1] = generic::scaled_bessel_value(1, Z);
    if (top < 2) {
        return;
    }
    if (Z > generic::asymptotic_switch) {
        for (std::int32_t first = 2; first <= top; first += Lanes) {
            const vec<Lanes> values = scaled_bessel_orders_expansion<Lanes>(first, Z);
            for (int lane = 0; lane < Lanes && first + lane <= top; ++lane) {
                BI[first + lane] = lane_of<Lanes>(values, lane);
            }
        }
    } else if (Z > 0.0) {
        scaled_bessel_recurrences<Lanes>(top, Z, BI);
    } else {
        // Zero, negative or NaN arguments: the scalar steps, with their
        // special cases.
        for (std::int32_t NU = 2; NU <= top; ++NU) {
            BI[NU] = generic::scaled_bessel_value(NU, Z);
        }
    }
}

// horner of core/bessel/bessel_scalar.hpp: ((c_n t + c_{n-1}) t + ...) t + c_0.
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

}  // namespace QUARRIX_LANES_ISA
}  // namespace quarrix::lanes
