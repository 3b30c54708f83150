#include "reference/reference.hpp"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "math/double_double.hpp"
#include "math/evaluate.hpp"
#include "math/mathematics.hpp"
#include "core/numbers/sqrt.hpp"

namespace quarrix::reference {

namespace {

// Digits of VALUE that agree with REFERENCE: -log10 of the relative error,
// within [0, CAP]; both zero agree fully.
template <class Number>
double digits_of(const Number& value, const Number& reference, double cap) {
    using boost::multiprecision::fabs;
    if (boost::multiprecision::isnan(value) || boost::multiprecision::isnan(reference)) {
        return 0.0;
    }
    if (reference == 0) {
        return value == 0 ? cap : 0.0;
    }
    const Number relative = fabs((value - reference) / reference);
    if (relative == 0) {
        return cap;
    }
    // The logarithm of the relative error rounded once to binary64: far
    // finer than the digits are shown to, and without a 100-digit series.
    const double digits = -std::log10(static_cast<double>(relative));
    return std::clamp(digits, 0.0, cap);
}

template <class Number>
std::string text_of(const Number& value, int digits) {
    return value.str(digits, std::ios_base::fmtflags(0));
}

std::string formatted(const char* format, double value) {
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// The components whose Bessel values the call uses, with the orders:
// order 1 for every coefficient, orders 0..2M+1 for the series of K1, K2.
struct bessel_use {
    std::int32_t component;  // counted from 1
    std::int32_t top_order;
};

std::vector<bessel_use> bessel_uses(const call& c) {
    std::vector<bessel_use> uses;
    for (std::int32_t i = 1; i <= c.N; ++i) {
        uses.push_back({i, 1});
    }
    if (c.convolution && c.M >= 0) {
        for (std::int32_t k : {c.K1, c.K2}) {
            uses.push_back({k, 2 * c.M + 1});
        }
    }
    return uses;
}

template <class Number>
Number bessel_argument_of(const call& c, std::int32_t component) {
    return component_arguments_of<Number>(c.A[component - 1], c.B[component - 1], c.C[component - 1], c.X).Z;
}

double binary64_bessel_argument(const call& c, std::int32_t component) {
    return component_arguments_of<double>(c.A[component - 1], c.B[component - 1], c.C[component - 1], c.X).Z;
}

struct bessel_error {
    double relative = 0.0;
    std::int32_t order = 0;
    std::int32_t component = 0;
    double z = 0.0;
};

// The largest relative error of a scaled Bessel value RES was formed
// from: the approximation the steps apply at the binary64 Z that RES used
// (so on RES's side of every switch), in 100 digits, against the exact
// value there (the evaluator's, to about 100 bits).
bessel_error worst_bessel_error(const call& c) {
    using mathematics::double_double;
    bessel_error worst;
    for (const bessel_use& use : bessel_uses(c)) {
        const double z64 = binary64_bessel_argument(c, use.component);
        if (!std::isfinite(z64) || !(z64 > 0)) {
            continue;
        }
        mathematics::tracked<double_double> exact[2 * max_order + 2];
        if (!mathematics::scaled_bessel_values(mathematics::exact<double_double>(z64), use.top_order, exact)) {
            continue;
        }
        for (std::int32_t nu = 0; nu <= use.top_order; ++nu) {
            const bessel_check_real approximate = generic::besselscaled(nu, static_cast<bessel_check_real>(z64));
            const bessel_check_real value =
                ldexp(static_cast<bessel_check_real>(exact[nu].value.hi) + exact[nu].value.lo,
                      static_cast<int>(exact[nu].exponent));
            if (value == 0 || !boost::multiprecision::isfinite(value)) {
                continue;
            }
            const double relative = static_cast<double>(boost::multiprecision::fabs((approximate - value) / value));
            if (relative > worst.relative) {
                worst = {relative, nu, use.component, z64};
            }
        }
    }
    return worst;
}

// Which switch of the steps binary64's rounding of Z crosses, if any: at
// 10 between the expansion and the polynomials, at 3.75 between the two
// polynomial forms of I0 and I1.
std::string branch_difference(const call& c) {
    for (const bessel_use& use : bessel_uses(c)) {
        const double z64 = binary64_bessel_argument(c, use.component);
        const steps_real z = bessel_argument_of<steps_real>(c, use.component);
        for (const double at : {generic::asymptotic_switch, generic::seam}) {
            const bool above64 = at == generic::seam ? !(z64 < at) : z64 > at;
            const bool above = at == generic::seam ? !(z < at) : z > at;
            if (above64 != above) {
                return "binary64 rounds Z of component " + std::to_string(use.component) + " to " +
                       formatted("%.17g", z64) + " where it is " + text_of(z, 20) +
                       ", on the other side of the switch at " + formatted("%g", at) +
                       ": RES and the steps use different approximations there";
            }
        }
    }
    return "";
}

template <class Number>
Number evaluate(const call& c) {
    if (c.convolution) {
        const std::int32_t count = std::max({c.N, c.M >= 0 ? c.K1 : 0, c.M >= 0 ? c.K2 : 0});
        return dll_rout<Number>(count, c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2);
    }
    return dll_rout12<Number>(c.N, c.A, c.B, c.C, c.X);
}

std::string bessel_detail(const bessel_error& bessel);

// The worst error of the scaled Bessel values the steps use, into A.
void measure_bessel_values(accuracy& a, const call& c) {
    const bessel_error bessel = worst_bessel_error(c);
    a.worst_bessel_error = bessel.relative;
    a.worst_bessel_detail = bessel_detail(bessel);
    a.bessel_measured = true;
}

// Whether RES means anything, decided from its measured error against the
// mathematics: NaN, the wrong sign, off by more than a factor of 2, or less
// than 1 correct digit is not meaningful; a poor scaled Bessel value of the
// steps, when there is one, is then named as the cause (measured here if
// it was not: it costs more than the rest of a quick assessment, and only
// a RES that is not meaningful needs it).
void judge(accuracy& a, const call& c, const mathematics_real& mathematics, double res) {
    std::vector<std::string> reasons;
    const mathematics_real res_wide = res;
    if (!boost::multiprecision::isfinite(mathematics) || std::isnan(res)) {
        reasons.push_back(std::isnan(res) ? "RES is NaN" : "the mathematics has no finite value here");
    } else if (mathematics != 0) {
        const mathematics_real ratio = res_wide / mathematics;
        if (ratio < 0) {
            reasons.push_back("RES has the wrong sign (the mathematics gives " + text_of(mathematics, 6) + ")");
        } else if (ratio > 2 || ratio < 0.5) {
            reasons.push_back("RES is off by a factor of " +
                              formatted("%.3g", static_cast<double>(ratio > 1 ? ratio : 1 / ratio)) +
                              " (the mathematics gives " + text_of(mathematics, 6) + ")");
        } else if (a.total_digits < 1.0) {
            reasons.push_back("RES has less than 1 correct digit (" + formatted("%.2g", a.total_digits) + ")");
        }
    } else if (res != 0) {
        reasons.push_back("the mathematics is 0 and RES is not");
    }
    if (reasons.empty()) {
        return;
    }
    if (!a.bessel_measured) {
        measure_bessel_values(a, c);
    }
    if (a.worst_bessel_error > 1e-6) {
        reasons.push_back(formatted("a scaled Bessel value the steps use is off by %.2g", a.worst_bessel_error) +
                          a.worst_bessel_detail);
    }
    a.meaningful = false;
    for (std::size_t i = 0; i < reasons.size(); ++i) {
        a.why += (i == 0 ? "" : "; ") + reasons[i];
    }
}

std::string bessel_detail(const bessel_error& bessel) {
    return " (order " + std::to_string(bessel.order) + " at Z = " + formatted("%.6g", bessel.z) + ", component " +
           std::to_string(bessel.component) +
           (bessel.z > generic::asymptotic_switch ? ": the 12-term expansion does not reach it)"
                                                  : ": the small-argument approximation)");
}

}  // namespace

std::string reference_untrusted_because(const call& c) {
    for (std::int32_t k = 1; k <= c.N; ++k) {
        const double z = binary64_bessel_argument(c, k);
        if (z > reference_argument_limit) {
            return "component " + std::to_string(k) + " has Z = " + formatted("%.6g", z) +
                   ", above 1e10, where the 100-digit Bessel functions lose their digits";
        }
    }
    return {};
}

double mathematics_value(const call& c, std::string* text) {
    const mathematics_real value = evaluate<mathematics_real>(c);
    if (text != nullptr) {
        *text = text_of(value, 40);
    }
    return static_cast<double>(value);
}

accuracy assess_quickly(const call& c, double res) {
    accuracy a;
    a.res = res;
    a.split = false;
    a.rounding_measured = false;
    const mathematics::result fast =
        c.convolution ? mathematics::evaluate_dll_rout(c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2)
                      : mathematics::evaluate_dll_rout12(c.N, c.A, c.B, c.C, c.X);
    mathematics_real mathematics = fast.value;
    a.mathematics_bound = fast.bound;
    // The 100 digits only where the evaluator falls short of the target
    // and the reference can be trusted.
    if (!(fast.bound <= mathematics::target_relative_bound) && !std::isnan(fast.value) &&
        reference_untrusted_because(c).empty()) {
        mathematics = evaluate<mathematics_real>(c);
        a.mathematics_bound = 0.0;
    }
    if (a.mathematics_bound == 0.0) {
        a.mathematics = text_of(mathematics, 20);
        a.mathematics_40 = text_of(mathematics, 40);
    } else {
        // The evaluator's binary64 itself: its 17 digits as printf gives
        // them, the text the 100-digit type gives of a binary64, cheaply.
        a.mathematics = a.mathematics_40 = formatted("%.17g", fast.value);
    }
    a.mathematics_binary64 = static_cast<double>(mathematics);
    a.total_digits = digits_of(static_cast<mathematics_real>(res), mathematics, 17.0);
    if (a.mathematics_bound > 0.0) {
        // No more digits than the value compared with can vouch for.
        a.total_digits = std::min(a.total_digits, -std::log10(a.mathematics_bound));
    }
    judge(a, c, mathematics, res);
    return a;
}

accuracy assess(const call& c, double res) {
    accuracy a;
    a.res = res;
    const mathematics_real mathematics = evaluate<mathematics_real>(c);
    const steps_real steps = evaluate<steps_real>(c);
    a.mathematics = text_of(mathematics, 20);
    a.mathematics_40 = text_of(mathematics, 40);
    a.mathematics_binary64 = static_cast<double>(mathematics);
    a.steps = text_of(steps, 20);
    const mathematics_real res_wide = res;
    a.total_digits = digits_of(res_wide, mathematics, 17.0);
    a.approximation_digits = digits_of(static_cast<mathematics_real>(steps), mathematics, 30.0);
    a.rounding_digits = digits_of(static_cast<steps_real>(res), steps, 17.0);
    measure_bessel_values(a, c);

    a.branch = branch_difference(c);
    a.rounding_measured = a.branch.empty();

    judge(a, c, mathematics, res);
    return a;
}

}  // namespace quarrix::reference
