// The Bessel kernels as templates on the real type Real (see core/numbers/real.hpp).  The
// binary64 instantiation is what the libraries run (core/bessel/bessel.cpp); every
// expression keeps the grouping that fixes its rounding.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <type_traits>

#include "core/bessel/bessel.hpp"
#include "core/bessel/bessel_tables.hpp"
#include "core/numbers/ipow.hpp"
#include "core/numbers/real.hpp"

namespace quarrix::generic {

inline constexpr double seam = 3.75;
inline constexpr double RENORM_LIMIT = 1.0e10;
inline constexpr float RENORM_FACTOR = 1.0e-10f;  // held as 1.000000013351432e-10
inline constexpr double asymptotic_switch = 10.0;
inline constexpr int asymptotic_terms = 12;
inline constexpr double pi = 3.141592653589793;

// Horner's scheme, highest power first: ((c_n x + c_{n-1}) x + ...) x + c_0,
// every product and sum rounded to Real.
template <class Real, std::size_t Count>
Real horner(const float (&coef)[Count], Real t) {
    Real poly = t * static_cast<Real>(coef[Count - 1]) + static_cast<Real>(coef[Count - 2]);
    for (std::size_t k = Count - 2; k-- > 0;) {
        poly = poly * t + static_cast<Real>(coef[k]);
    }
    return poly;
}

template <class Real>
Real small_variable(Real XARG) {
    Real T2 = XARG / static_cast<Real>(seam);
    T2 = T2 * T2;
    return T2;
}

// e^|x| / sqrt(|x|) times the large-argument polynomial, in that order.
template <class Real>
Real large_form(const float (&coef)[9], Real ABSX) {
    const Real TINV = static_cast<Real>(seam) / ABSX;
    const Real POLY = horner(coef, TINV);
    return (real_ops<Real>::exp(ABSX) / real_ops<Real>::sqrt(ABSX)) * POLY;
}

template <class Real>
Real bessi0(Real XARG) {
    const Real ABSX = real_ops<Real>::fabs(XARG);
    if (ABSX < static_cast<Real>(seam)) {
        return horner(i0_small, small_variable(XARG));
    }
    return large_form(i0_large, ABSX);
}

template <class Real>
Real bessi1(Real XARG) {
    const Real ABSX = real_ops<Real>::fabs(XARG);
    Real value;
    if (ABSX < static_cast<Real>(seam)) {
        value = horner(i1_small, small_variable(XARG)) * ABSX;
    } else {
        value = large_form(i1_large, ABSX);
    }
    return XARG < 0 ? -value : value;
}

// Miller's recurrence I_{j-1} = (2j/x) I_j + I_{j+1}, run downwards from the
// start index with rescaling by RENORM_FACTOR whenever |CUR| passes
// RENORM_LIMIT.  On return CUR holds the unnormalised I_0 and SAVED the
// unnormalised I_NORD, both scaled alike.
template <class Real>
struct recurrence_state {
    Real SAVED;
    Real CUR;
};

template <class Real>
recurrence_state<Real> run_recurrence(std::int32_t NORD, Real XARG) {
    const Real TWOBYX = static_cast<Real>(2.0) / real_ops<Real>::fabs(XARG);
    const Real factor = static_cast<Real>(RENORM_FACTOR);
    Real PREV = 0;
    Real SAVED = 0;
    Real CUR = 1;
    const std::int64_t JSTART = bessi_start_index(NORD);
    for (std::int64_t J = JSTART; J >= 1; --J) {
        const Real NEXT = ((static_cast<Real>(J) * TWOBYX) * CUR) + PREV;
        PREV = CUR;
        CUR = NEXT;
        if (real_ops<Real>::fabs(CUR) > static_cast<Real>(RENORM_LIMIT)) {
            SAVED = SAVED * factor;
            CUR = CUR * factor;
            PREV = PREV * factor;
        }
        if (J == NORD) {
            SAVED = PREV;
        }
    }
    return {SAVED, CUR};
}

template <class Real>
Real normalise(const recurrence_state<Real>& rec, std::int32_t NORD, Real XARG) {
    const Real I0F = real_ops<Real>::round_to_binary32(bessi0(XARG));
    const Real SAVED = (rec.SAVED * I0F) / rec.CUR;
    return (XARG < 0 && (NORD & 1) != 0) ? -SAVED : SAVED;
}

// For small |x| each recurrence step grows CUR by about 2j/|x|, faster than
// one rescaling by 1e-10 can follow once 2j/|x| passes 1e10: CUR overflows,
// or SAVED is rescaled into the subnormal range and loses its digits (order
// 2 below about 2e-24, order 20 below about 6e-12).  Exactly then the
// recurrence result is unusable, and only then BESSI takes the series.
template <class Real>
bool recurrence_broke_down(const recurrence_state<Real>& rec) {
    return !real_ops<Real>::isfinite(rec.CUR) || real_ops<Real>::fabs(rec.SAVED) < static_cast<Real>(DBL_MIN);
}

template <class Real>
Real bessi_recurrence(std::int32_t NORD, Real XARG) {
    if (NORD < 0) {
        return real_ops<Real>::nan();
    }
    if (XARG == 0) {
        return 0;
    }
    return normalise(run_recurrence(NORD, XARG), NORD, XARG);
}

template <class Real>
Real bessi_ascending(std::int32_t NORD, Real XARG) {
    const Real ABSX = real_ops<Real>::fabs(XARG);
    const Real half = ABSX * static_cast<Real>(0.5);
    // (x/2)^n / n!, one factor (x/2)/i at a time so that nothing overflows
    // before the value itself does.
    Real lead = 1;
    for (std::int32_t i = 1; i <= NORD; ++i) {
        lead = lead * (half / static_cast<Real>(i));
    }
    const Real quarter = half * half;
    Real term = 1;
    Real sum = 1;
    for (std::int32_t k = 1; k <= 200; ++k) {
        term = (term * quarter) / (static_cast<Real>(k) * static_cast<Real>(NORD + k));
        const Real next = sum + term;
        if (next == sum) {
            break;
        }
        sum = next;
    }
    const Real value = lead * sum;
    return (XARG < 0 && (NORD & 1) != 0) ? -value : value;
}

template <class Real>
Real bessi(std::int32_t NORD, Real XARG) {
    if (NORD < 2) {
        std::fputs(bessi_order_diagnostic, stdout);
        std::fflush(stdout);
    }
    // A negative order defines no start index (sqrt of a negative number):
    // no value.
    if (NORD < 0) {
        return real_ops<Real>::nan();
    }
    if (XARG == 0) {
        return 0;
    }
    const recurrence_state<Real> rec = run_recurrence(NORD, XARG);
    if (NORD >= 2 && real_ops<Real>::isfinite(XARG) && recurrence_broke_down(rec)) {
        return bessi_ascending(NORD, XARG);
    }
    return normalise(rec, NORD, XARG);
}

template <class Real>
Real besselmodified(Real XARG, std::int32_t NORD) {
    // From the seam on, I_0 and I_1 are e^x / sqrt(x) times a polynomial,
    // and the quotient divides e^x out again: it is formed once and used
    // twice, the same value in the same operations, so the same bits.
    if ((NORD == 0 || NORD == 1) && XARG >= static_cast<Real>(seam)) {
        const Real E = real_ops<Real>::exp(XARG);
        const Real POLY = horner(NORD == 0 ? i0_large : i1_large, static_cast<Real>(seam) / XARG);
        return ((E / real_ops<Real>::sqrt(XARG)) * POLY) / E;
    }
    Real value;
    if (NORD == 0) {
        value = bessi0(XARG);
    } else if (NORD == 1) {
        value = bessi1(XARG);
    } else {
        value = bessi(NORD, XARG);
    }
    return value / real_ops<Real>::exp(XARG);
}

// sqrt(2 pi) as the steps form it, sqrt(fl(pi 2)).  In binary64 that
// square root is correctly rounded and so a constant, which spares every
// coefficient a SQRTSD (a test checks it against the instruction).
inline constexpr double root_two_pi_binary64 = 0x1.40d931ff62705p+1;

template <class Real>
Real root_two_pi() {
    if constexpr (std::is_same_v<Real, double>) {
        return root_two_pi_binary64;
    } else {
        return real_ops<Real>::sqrt(static_cast<Real>(pi) * static_cast<Real>(2.0));
    }
}

// sqrt(2 pi) e^-z I_nu(z) ~ z^-1/2 [1 + sum_{k=1..12} (-1)^k prod_{j<k} (mu - (2j+1)^2) / ((j+1) 8z)],
// mu = 4 nu^2 (A&S 9.7.1).  Each term is rebuilt from 1.0, never derived
// from the previous one, so that its rounding matches the reference order.
template <class Real>
Real besselscaled(std::int32_t NORD, Real XARG) {
    if (XARG > static_cast<Real>(asymptotic_switch)) {
        const Real INVROOT = static_cast<Real>(1.0) / real_ops<Real>::sqrt(XARG);
        const Real MU = static_cast<Real>(NORD * NORD) * static_cast<Real>(4.0);
        Real SUM = 0;
        for (std::int32_t K = 1; K <= asymptotic_terms; ++K) {
            Real TERM = 1;
            for (std::int32_t J = 0; J < K; ++J) {
                const Real F = static_cast<Real>(J) * static_cast<Real>(2.0) + static_cast<Real>(1.0);
                TERM = ((MU - F * F) * TERM) / (static_cast<Real>(J + 1) * (XARG * static_cast<Real>(8.0)));
            }
            SUM = (static_cast<Real>(sign_power(K)) * TERM) + SUM;
        }
        return (SUM + static_cast<Real>(1.0)) * INVROOT;
    }
    const Real V = besselmodified(XARG, NORD);
    return root_two_pi<Real>() * V;
}

// Where the specified steps and the mathematics they approximate part: the
// modified Bessel values (the A&S polynomials with binary32 coefficients,
// the recurrence, the 12-term expansion) and the constants pi and sqrt 2,
// held as binary64.  A real type whose real_ops provides
// exact_modified_bessel(z, nu) = e^-z I_nu(z), pi() and sqrt2() evaluates
// the mathematics instead (reference/reference.hpp); every other type, binary64
// among them, the steps, with exactly the operations above.
template <class Real>
concept exact_bessel_type = requires(Real z) {
    { real_ops<Real>::exact_modified_bessel(z, 0) };
    { real_ops<Real>::pi() };
    { real_ops<Real>::sqrt2() };
};

// pi, as the steps hold it or exactly.
template <class Real>
Real pi_value() {
    if constexpr (exact_bessel_type<Real>) {
        return real_ops<Real>::pi();
    } else {
        return static_cast<Real>(pi);
    }
}

// sqrt(2 pi), as the steps form it or exactly.
template <class Real>
Real root_two_pi_value() {
    if constexpr (exact_bessel_type<Real>) {
        return real_ops<Real>::sqrt(real_ops<Real>::pi() * static_cast<Real>(2.0));
    } else {
        return root_two_pi<Real>();
    }
}

// BESSELMODIFIED(z, nu) = I_nu(z) / e^z, or its exact value.
template <class Real>
Real modified_bessel_value(Real XARG, std::int32_t NORD) {
    if constexpr (exact_bessel_type<Real>) {
        return real_ops<Real>::exact_modified_bessel(XARG, NORD);
    } else {
        return besselmodified(XARG, NORD);
    }
}

// BESSELSCALED(nu, z) = sqrt(2 pi) e^-z I_nu(z), or its exact value.
template <class Real>
Real scaled_bessel_value(std::int32_t NORD, Real XARG) {
    if constexpr (exact_bessel_type<Real>) {
        return root_two_pi_value<Real>() * real_ops<Real>::exact_modified_bessel(XARG, NORD);
    } else {
        return besselscaled(NORD, XARG);
    }
}

}  // namespace quarrix::generic
