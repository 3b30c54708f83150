#include "quarrix/core/bessel.hpp"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <limits>

#include "quarrix/core/bessel_tables.hpp"
#include "quarrix/core/binary32.hpp"
#include "quarrix/core/exp.hpp"
#include "quarrix/core/ipow.hpp"

namespace quarrix {
namespace {

constexpr double SEAM = 3.75;

constexpr float START_ACC = 40.0f;
constexpr double RENORM_LIMIT = 1.0e10;
constexpr float RENORM_FACTOR = 1.0e-10f;  // held as 1.000000013351432e-10

constexpr double ASYMPTOTIC_SWITCH = 10.0;
constexpr int ASYMPTOTIC_TERMS = 12;
constexpr double PI = 3.141592653589793;

// Horner's scheme, highest power first: ((c_n x + c_{n-1}) x + ...) x + c_0,
// every product and sum rounded to binary64.
template <std::size_t Count>
double horner(const float (&coef)[Count], double t) {
    double poly = t * static_cast<double>(coef[Count - 1]) + static_cast<double>(coef[Count - 2]);
    for (std::size_t k = Count - 2; k-- > 0;) {
        poly = poly * t + static_cast<double>(coef[k]);
    }
    return poly;
}

double small_variable(double XARG) {
    double T2 = XARG / SEAM;
    T2 = T2 * T2;
    return T2;
}

// e^|x| / sqrt(|x|) times the large-argument polynomial, in that order.
double large_form(const float (&coef)[9], double ABSX) {
    const double TINV = SEAM / ABSX;
    const double POLY = horner(coef, TINV);
    return (EXP(ABSX) / std::sqrt(ABSX)) * POLY;
}

}  // namespace

double BESSI0(const double& XARG) {
    const double ABSX = std::fabs(XARG);
    if (ABSX < SEAM) {
        return horner(I0_SMALL, small_variable(XARG));
    }
    return large_form(I0_LARGE, ABSX);
}

double BESSI1(const double& XARG) {
    const double ABSX = std::fabs(XARG);
    double value;
    if (ABSX < SEAM) {
        value = horner(I1_SMALL, small_variable(XARG)) * ABSX;
    } else {
        value = large_form(I1_LARGE, ABSX);
    }
    return XARG < 0.0 ? -value : value;
}

std::int64_t BESSI_START_INDEX(std::int32_t NORD) {
    if (NORD < 0) {
        return 0;  // sqrt(40 n) has no value; callers never ask
    }
    const double root = ROUND_TO_BINARY32(std::sqrt(static_cast<double>(NORD) * static_cast<double>(START_ACC)));
    const auto IR = static_cast<std::int64_t>(root);
    return 2 * (static_cast<std::int64_t>(NORD) + IR);
}

namespace {

// Miller's recurrence I_{j-1} = (2j/x) I_j + I_{j+1}, run downwards from the
// start index with rescaling by RENORM_FACTOR whenever |CUR| passes
// RENORM_LIMIT.  On return CUR holds the unnormalised I_0 and SAVED the
// unnormalised I_NORD, both scaled alike.
struct Recurrence {
    double SAVED;
    double CUR;
};

Recurrence run_recurrence(std::int32_t NORD, double XARG) {
    const double TWOBYX = 2.0 / std::fabs(XARG);
    double PREV = 0.0;
    double SAVED = 0.0;
    double CUR = 1.0;
    const std::int64_t JSTART = BESSI_START_INDEX(NORD);
    for (std::int64_t J = JSTART; J >= 1; --J) {
        const double NEXT = ((static_cast<double>(J) * TWOBYX) * CUR) + PREV;
        PREV = CUR;
        CUR = NEXT;
        if (std::fabs(CUR) > RENORM_LIMIT) {
            SAVED = SAVED * static_cast<double>(RENORM_FACTOR);
            CUR = CUR * static_cast<double>(RENORM_FACTOR);
            PREV = PREV * static_cast<double>(RENORM_FACTOR);
        }
        if (J == NORD) {
            SAVED = PREV;
        }
    }
    return {SAVED, CUR};
}

double normalise(const Recurrence& rec, std::int32_t NORD, double XARG) {
    const double I0F = ROUND_TO_BINARY32(BESSI0(XARG));
    const double SAVED = (rec.SAVED * I0F) / rec.CUR;
    return (XARG < 0.0 && (NORD & 1) != 0) ? -SAVED : SAVED;
}

// For small |x| each recurrence step grows CUR by about 2j/|x|, faster than
// one rescaling by 1e-10 can follow once 2j/|x| passes 1e10: CUR overflows,
// or SAVED is rescaled into the subnormal range and loses its digits (order
// 2 below about 2e-24, order 20 below about 6e-12).  Exactly then the
// recurrence result is unusable, and only then BESSI takes the series.
bool recurrence_broke_down(const Recurrence& rec) {
    return !std::isfinite(rec.CUR) || std::fabs(rec.SAVED) < DBL_MIN;
}

}  // namespace

double BESSI_RECURRENCE(const std::int32_t& NORD, const double& XARG) {
    if (NORD < 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (XARG == 0.0) {
        return +0.0;
    }
    return normalise(run_recurrence(NORD, XARG), NORD, XARG);
}

double BESSI_ASCENDING(std::int32_t NORD, double XARG) {
    const double ABSX = std::fabs(XARG);
    const double HALF = ABSX * 0.5;
    // (x/2)^n / n!, one factor (x/2)/i at a time so that nothing overflows
    // before the value itself does.
    double lead = 1.0;
    for (std::int32_t i = 1; i <= NORD; ++i) {
        lead = lead * (HALF / static_cast<double>(i));
    }
    const double QUARTER = HALF * HALF;
    double term = 1.0;
    double sum = 1.0;
    for (std::int32_t k = 1; k <= 200; ++k) {
        term = (term * QUARTER) / (static_cast<double>(k) * static_cast<double>(NORD + k));
        const double next = sum + term;
        if (next == sum) {
            break;
        }
        sum = next;
    }
    const double value = lead * sum;
    return (XARG < 0.0 && (NORD & 1) != 0) ? -value : value;
}

double BESSI(const std::int32_t& NORD, const double& XARG) {
    if (NORD < 2) {
        std::fputs(BESSI_ORDER_DIAGNOSTIC, stdout);
        std::fflush(stdout);
    }
    // A negative order defines no start index (sqrt of a negative number):
    // no value.
    if (NORD < 0) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (XARG == 0.0) {
        return +0.0;
    }
    const Recurrence rec = run_recurrence(NORD, XARG);
    if (NORD >= 2 && std::isfinite(XARG) && recurrence_broke_down(rec)) {
        return BESSI_ASCENDING(NORD, XARG);
    }
    return normalise(rec, NORD, XARG);
}

void BESSELMODIFIED(const double& XARG, const std::int32_t& NORD, double& RES) {
    double value;
    if (NORD == 0) {
        value = BESSI0(XARG);
    } else if (NORD == 1) {
        value = BESSI1(XARG);
    } else {
        value = BESSI(NORD, XARG);
    }
    RES = value / EXP(XARG);
}

// sqrt(2 pi) e^-z I_nu(z) ~ z^-1/2 [1 + sum_{k=1..12} (-1)^k prod_{j<k} (mu - (2j+1)^2) / ((j+1) 8z)],
// mu = 4 nu^2 (A&S 9.7.1).  Each term is rebuilt from 1.0, never derived
// from the previous one, so that its rounding matches the reference order.
double BESSELSCALED(std::int32_t NORD, double XARG) {
    if (XARG > ASYMPTOTIC_SWITCH) {
        const double INVROOT = 1.0 / std::sqrt(XARG);
        const double MU = static_cast<double>(NORD * NORD) * 4.0;
        double SUM = 0.0;
        for (std::int32_t K = 1; K <= ASYMPTOTIC_TERMS; ++K) {
            double TERM = 1.0;
            for (std::int32_t J = 0; J < K; ++J) {
                const double F = static_cast<double>(J) * 2.0 + 1.0;
                TERM = ((MU - F * F) * TERM) / (static_cast<double>(J + 1) * (XARG * 8.0));
            }
            SUM = (SIGN_POWER(K) * TERM) + SUM;
        }
        return (SUM + 1.0) * INVROOT;
    }
    double V;
    BESSELMODIFIED(XARG, NORD, V);
    return std::sqrt(PI * 2.0) * V;
}

}  // namespace quarrix
