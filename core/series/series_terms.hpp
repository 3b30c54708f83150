// The terms of the series coefficient that both its literal form
// (p1fn.hpp) and the fast tables (series_scalar.hpp, series_lanes.hpp)
// form alike: sqrt 2 as the binary64 the formulas use, the binomials of one
// half, the half-integer products, the factorials, CPROD's binomial, the
// asymptotic block ASUM and the integer sum DSUM, each with its running
// products in the order that fixes its rounding.
#pragma once

#include <cmath>
#include <cstdint>

#include "core/numbers/ipow.hpp"

namespace quarrix {

inline constexpr double SQRT2 = 1.4142135623730951;

namespace series_terms {

// binom(1/2, n) = prod_{h<n} (0.5 - h) / (n - h), formed left to right.
template <class Real = double>
constexpr Real half_binomial(std::int32_t n) {
    Real prod = 1;
    for (std::int32_t H = 0; H < n; ++H) {
        prod = ((static_cast<Real>(0.5) - static_cast<Real>(H)) * prod) / static_cast<Real>(n - H);
    }
    return prod;
}

// prod times h(count) = (1/2)(3/2)...((2 count - 1)/2), one factor at a time.
template <class Real>
constexpr Real times_half_integers(Real prod, std::int32_t count) {
    for (std::int32_t H = 1; H <= count; ++H) {
        prod = (static_cast<Real>(2 * H - 1) * prod) / static_cast<Real>(2.0);
    }
    return prod;
}

// n! as the running product (h+1) FACT.
template <class Real = double>
constexpr Real factorial(std::int32_t n) {
    Real FACT = 1;
    for (std::int32_t H = 0; H < n; ++H) {
        FACT = static_cast<Real>(H + 1) * FACT;
    }
    return FACT;
}

// binom(Q-G-1, Q-2G) as the running product ((Q-G-I-1) CPROD) / (Q-2G-I).
template <class Real = double>
constexpr Real cprod_binomial(std::int32_t Q, std::int32_t G) {
    Real CPROD = 1;
    for (std::int32_t I = 0; I < Q - 2 * G; ++I) {
        CPROD = (static_cast<Real>(Q - G - I - 1) * CPROD) / static_cast<Real>(Q - 2 * G - I);
    }
    return CPROD;
}

struct component {
    double B;
    double C;
    double BB;
    double SQC;
};

// The asymptotic block of one (R, P2, P4).
inline double asum_of(const component& comp, std::int32_t R, std::int32_t P2, std::int32_t P4) {
    const double HPROD = times_half_integers(half_binomial(P2), P4 - R + P2);
    double ASUM = HPROD;
    for (std::int32_t Q = 2; Q <= P2; ++Q) {
        const double BPROD = half_binomial(P2 - Q);
        double GSUM = 0.0;
        for (std::int32_t G = 1; G <= Q / 2; ++G) {
            // G-th term of the I1 asymptotic series: prod (4 - (2I+1)^2) / (I+1) times (B^2/C)^G ...
            double APROD = 1.0;
            for (std::int32_t I = 0; I < G; ++I) {
                const double odd = 2.0 * static_cast<double>(I) + 1.0;
                APROD = (((comp.BB / comp.SQC) * APROD) * (4.0 - odd * odd)) / static_cast<double>(I + 1);
            }
            // ... signed and divided by (32 sqrt(C))^G.
            APROD = (sign_power(G) * APROD) / ipow(comp.SQC * 32.0, G);
            // binom(Q-G-1, Q-2G), then times (B / (sqrt(C) sqrt2))^(-2G) and h(P4-R+P2-G).
            double CPROD = cprod_binomial(Q, G);
            CPROD = ipow(comp.B / (comp.SQC * SQRT2), -2 * G) * CPROD;
            CPROD = times_half_integers(CPROD, P4 - R + P2 - G);
            GSUM = ((APROD * CPROD) * sign_power(Q - 2 * G)) + GSUM;
        }
        ASUM = (BPROD * GSUM) + ASUM;
    }
    return ASUM;
}

// DSUM = sum_L (-1)^(MM-L) RISE BIN2 BIN1, the MM-th forward difference at 0
// of L (L+1)...(L+P3-P4-1) binom(2L, 2P4-P3); it depends on integers only.
template <class Real = double>
constexpr Real dsum_of(std::int32_t P3, std::int32_t P4, std::int32_t MM) {
    Real DSUM = 0;
    for (std::int32_t L = (2 * P4 - P3) / 2; L <= MM; ++L) {
        Real BIN1 = 1;
        for (std::int32_t H = 0; H < L; ++H) {
            BIN1 = (static_cast<Real>(MM - H) * BIN1) / static_cast<Real>(L - H);
        }
        Real RISE = 1;
        for (std::int32_t H = 0; H < P3 - P4; ++H) {
            RISE = static_cast<Real>(L + H) * RISE;
        }
        Real BIN2 = 1;
        for (std::int32_t H = 0; H < 2 * P4 - P3; ++H) {
            BIN2 = (static_cast<Real>(2 * L - H) * BIN2) / static_cast<Real>(2 * P4 - P3 - H);
        }
        DSUM = (((static_cast<Real>(sign_power(MM - L)) * RISE) * BIN2) * BIN1) + DSUM;
    }
    return DSUM;
}

// Lower bound of MM: max((2P4-P3)/2, (P3-P4-1)/2), each truncated toward zero.
constexpr std::int32_t lowest_mm(std::int32_t P3, std::int32_t P4) {
    const std::int32_t from_binomial = (2 * P4 - P3) / 2;
    const std::int32_t from_rise = (P3 - P4 - 1) / 2;
    return from_binomial > from_rise ? from_binomial : from_rise;
}

// The FN block of one (R, P2, P4): sum_MM (-C)^MM FN(NN) DSUM / MM!, with
// NN = J + MM + R - P2 - P4 + 1.  False when FN could not give a value.
template <class FnOfOrder>
bool fsum_of(std::int32_t J, double C, std::int32_t R, std::int32_t P2, std::int32_t P3, std::int32_t P4,
          FnOfOrder& fn_of_order, double& FSUM) {
    double sum = 0.0;
    for (std::int32_t MM = lowest_mm(P3, P4); MM <= P4; ++MM) {
        const double D = dsum_of(P3, P4, MM);
        const double FACT = factorial(MM);
        const std::int32_t NN = J + MM + R - P2 - P4 + 1;
        double FNV;
        if (!fn_of_order(NN, FNV)) {
            return false;
        }
        sum = ((((ipow(-C, MM) * FNV) * D) / FACT) + sum);
    }
    FSUM = sum;
    return true;
}

}  // namespace series_terms

}  // namespace quarrix
