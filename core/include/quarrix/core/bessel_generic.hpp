// The Bessel kernels as templates on the real type R (see real.hpp).  The
// binary64 instantiation is what the libraries run (bessel.cpp); every
// expression keeps the grouping that fixes its rounding.
#pragma once

#include <cfloat>
#include <cstdint>
#include <cstdio>

#include "quarrix/core/bessel.hpp"
#include "quarrix/core/bessel_tables.hpp"
#include "quarrix/core/ipow.hpp"
#include "quarrix/core/real.hpp"

namespace quarrix::generic {

inline constexpr double SEAM = 3.75;
inline constexpr double RENORM_LIMIT = 1.0e10;
inline constexpr float RENORM_FACTOR = 1.0e-10f;  // held as 1.000000013351432e-10
inline constexpr double ASYMPTOTIC_SWITCH = 10.0;
inline constexpr int ASYMPTOTIC_TERMS = 12;
inline constexpr double PI = 3.141592653589793;

// Horner's scheme, highest power first: ((c_n x + c_{n-1}) x + ...) x + c_0,
// every product and sum rounded to R.
template <class R, std::size_t Count>
R horner(const float (&coef)[Count], R t) {
    R poly = t * static_cast<R>(coef[Count - 1]) + static_cast<R>(coef[Count - 2]);
    for (std::size_t k = Count - 2; k-- > 0;) {
        poly = poly * t + static_cast<R>(coef[k]);
    }
    return poly;
}

template <class R>
R small_variable(R XARG) {
    R T2 = XARG / static_cast<R>(SEAM);
    T2 = T2 * T2;
    return T2;
}

// e^|x| / sqrt(|x|) times the large-argument polynomial, in that order.
template <class R>
R large_form(const float (&coef)[9], R ABSX) {
    const R TINV = static_cast<R>(SEAM) / ABSX;
    const R POLY = horner(coef, TINV);
    return (RealOps<R>::exp(ABSX) / RealOps<R>::sqrt(ABSX)) * POLY;
}

template <class R>
R bessi0(R XARG) {
    const R ABSX = RealOps<R>::fabs(XARG);
    if (ABSX < static_cast<R>(SEAM)) {
        return horner(I0_SMALL, small_variable(XARG));
    }
    return large_form(I0_LARGE, ABSX);
}

template <class R>
R bessi1(R XARG) {
    const R ABSX = RealOps<R>::fabs(XARG);
    R value;
    if (ABSX < static_cast<R>(SEAM)) {
        value = horner(I1_SMALL, small_variable(XARG)) * ABSX;
    } else {
        value = large_form(I1_LARGE, ABSX);
    }
    return XARG < 0 ? -value : value;
}

// Miller's recurrence I_{j-1} = (2j/x) I_j + I_{j+1}, run downwards from the
// start index with rescaling by RENORM_FACTOR whenever |CUR| passes
// RENORM_LIMIT.  On return CUR holds the unnormalised I_0 and SAVED the
// unnormalised I_NORD, both scaled alike.
template <class R>
struct Recurrence {
    R SAVED;
    R CUR;
};

template <class R>
Recurrence<R> run_recurrence(std::int32_t NORD, R XARG) {
    const R TWOBYX = static_cast<R>(2.0) / RealOps<R>::fabs(XARG);
    const R FACTOR = static_cast<R>(RENORM_FACTOR);
    R PREV = 0;
    R SAVED = 0;
    R CUR = 1;
    const std::int64_t JSTART = BESSI_START_INDEX(NORD);
    for (std::int64_t J = JSTART; J >= 1; --J) {
        const R NEXT = ((static_cast<R>(J) * TWOBYX) * CUR) + PREV;
        PREV = CUR;
        CUR = NEXT;
        if (RealOps<R>::fabs(CUR) > static_cast<R>(RENORM_LIMIT)) {
            SAVED = SAVED * FACTOR;
            CUR = CUR * FACTOR;
            PREV = PREV * FACTOR;
        }
        if (J == NORD) {
            SAVED = PREV;
        }
    }
    return {SAVED, CUR};
}

template <class R>
R normalise(const Recurrence<R>& rec, std::int32_t NORD, R XARG) {
    const R I0F = RealOps<R>::round_to_binary32(bessi0(XARG));
    const R SAVED = (rec.SAVED * I0F) / rec.CUR;
    return (XARG < 0 && (NORD & 1) != 0) ? -SAVED : SAVED;
}

// For small |x| each recurrence step grows CUR by about 2j/|x|, faster than
// one rescaling by 1e-10 can follow once 2j/|x| passes 1e10: CUR overflows,
// or SAVED is rescaled into the subnormal range and loses its digits (order
// 2 below about 2e-24, order 20 below about 6e-12).  Exactly then the
// recurrence result is unusable, and only then BESSI takes the series.
template <class R>
bool recurrence_broke_down(const Recurrence<R>& rec) {
    return !RealOps<R>::isfinite(rec.CUR) || RealOps<R>::fabs(rec.SAVED) < static_cast<R>(DBL_MIN);
}

template <class R>
R bessi_recurrence(std::int32_t NORD, R XARG) {
    if (NORD < 0) {
        return RealOps<R>::nan();
    }
    if (XARG == 0) {
        return 0;
    }
    return normalise(run_recurrence(NORD, XARG), NORD, XARG);
}

template <class R>
R bessi_ascending(std::int32_t NORD, R XARG) {
    const R ABSX = RealOps<R>::fabs(XARG);
    const R HALF = ABSX * static_cast<R>(0.5);
    // (x/2)^n / n!, one factor (x/2)/i at a time so that nothing overflows
    // before the value itself does.
    R lead = 1;
    for (std::int32_t i = 1; i <= NORD; ++i) {
        lead = lead * (HALF / static_cast<R>(i));
    }
    const R QUARTER = HALF * HALF;
    R term = 1;
    R sum = 1;
    for (std::int32_t k = 1; k <= 200; ++k) {
        term = (term * QUARTER) / (static_cast<R>(k) * static_cast<R>(NORD + k));
        const R next = sum + term;
        if (next == sum) {
            break;
        }
        sum = next;
    }
    const R value = lead * sum;
    return (XARG < 0 && (NORD & 1) != 0) ? -value : value;
}

template <class R>
R bessi(std::int32_t NORD, R XARG) {
    if (NORD < 2) {
        std::fputs(BESSI_ORDER_DIAGNOSTIC, stdout);
        std::fflush(stdout);
    }
    // A negative order defines no start index (sqrt of a negative number):
    // no value.
    if (NORD < 0) {
        return RealOps<R>::nan();
    }
    if (XARG == 0) {
        return 0;
    }
    const Recurrence<R> rec = run_recurrence(NORD, XARG);
    if (NORD >= 2 && RealOps<R>::isfinite(XARG) && recurrence_broke_down(rec)) {
        return bessi_ascending(NORD, XARG);
    }
    return normalise(rec, NORD, XARG);
}

template <class R>
R besselmodified(R XARG, std::int32_t NORD) {
    R value;
    if (NORD == 0) {
        value = bessi0(XARG);
    } else if (NORD == 1) {
        value = bessi1(XARG);
    } else {
        value = bessi(NORD, XARG);
    }
    return value / RealOps<R>::exp(XARG);
}

// sqrt(2 pi) e^-z I_nu(z) ~ z^-1/2 [1 + sum_{k=1..12} (-1)^k prod_{j<k} (mu - (2j+1)^2) / ((j+1) 8z)],
// mu = 4 nu^2 (A&S 9.7.1).  Each term is rebuilt from 1.0, never derived
// from the previous one, so that its rounding matches the reference order.
template <class R>
R besselscaled(std::int32_t NORD, R XARG) {
    if (XARG > static_cast<R>(ASYMPTOTIC_SWITCH)) {
        const R INVROOT = static_cast<R>(1.0) / RealOps<R>::sqrt(XARG);
        const R MU = static_cast<R>(NORD * NORD) * static_cast<R>(4.0);
        R SUM = 0;
        for (std::int32_t K = 1; K <= ASYMPTOTIC_TERMS; ++K) {
            R TERM = 1;
            for (std::int32_t J = 0; J < K; ++J) {
                const R F = static_cast<R>(J) * static_cast<R>(2.0) + static_cast<R>(1.0);
                TERM = ((MU - F * F) * TERM) / (static_cast<R>(J + 1) * (XARG * static_cast<R>(8.0)));
            }
            SUM = (static_cast<R>(SIGN_POWER(K)) * TERM) + SUM;
        }
        return (SUM + static_cast<R>(1.0)) * INVROOT;
    }
    const R V = besselmodified(XARG, NORD);
    return RealOps<R>::sqrt(static_cast<R>(PI) * static_cast<R>(2.0)) * V;
}

}  // namespace quarrix::generic
