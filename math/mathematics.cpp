// Double-double first, the wide precision where its bound is not enough.
#include "math/mathematics.hpp"

#include <cmath>
#include <limits>

#include "math/double_double.hpp"
#include "math/evaluate.hpp"
#include "math/gradient.hpp"
#include "math/wide.hpp"
#include "quarrix/quarrix_index_rule.h"

namespace quarrix::mathematics {

namespace {

// For a value without a relative bound: 0 where the interval holds zero,
// with its absolute bound in ABSOLUTE; else NaN (not even the magnitude is
// known: no value, rather than a guess) with an infinite one.
template <class Real>
double without_relative_bound(const tracked<Real>& exact, double& absolute) {
    if (bounded_around_zero(exact)) {
        absolute = absolute_bound_of_binary64(exact, 0.0);
        return 0.0;
    }
    absolute = std::numeric_limits<double>::infinity();
    return std::nan("");
}

template <class Real>
result rounded(const tracked<Real>& exact_value) {
    result r;
    r.bits = precision<Real>::bits;
    r.value = nearest_binary64(exact_value);
    r.bound = relative_bound_of_binary64(exact_value, r.value);
    r.correctly_rounded = rounding_is_decided(exact_value);
    if (!(r.bound <= std::numeric_limits<double>::max()) && !(std::isinf(r.value) && r.correctly_rounded)) {
        r.bound = std::numeric_limits<double>::infinity();
        r.correctly_rounded = false;
        r.value = without_relative_bound(exact_value, r.absolute_bound);
    } else {
        r.absolute_bound = absolute_bound_of_binary64(exact_value, r.value);
    }
    return r;
}

// Of two evaluations of one call, the one that decides the rounding, else
// the one with the tighter bound.
result better_of(const result& a, const result& b) {
    if (a.correctly_rounded != b.correctly_rounded) {
        return a.correctly_rounded ? a : b;
    }
    if (a.bound == b.bound && std::isinf(a.bound)) {  // both without a relative bound: the tighter absolute one
        return b.absolute_bound <= a.absolute_bound || std::isnan(a.value) ? b : a;
    }
    return b.bound <= a.bound || std::isnan(a.bound) ? b : a;
}

// Double-double, and the wide precision where its bound is above the
// target or does not decide the rounding.
template <class Evaluation>
result evaluated(const Evaluation& evaluation) {
    const result fast = rounded(evaluation(double_double{}));
    if (fast.bound <= target_relative_bound && fast.correctly_rounded) {
        return fast;
    }
    result wide;
    try {
        wide = rounded(evaluation(wide_real{}));
    } catch (...) {  // Boost's own range errors: no value from this precision
        return fast;
    }
    return better_of(fast, wide);
}

bool component_real(const double* A, const double* B, const double* C, double X, std::int32_t i) {
    return in_domain(A[i - 1], B[i - 1], C[i - 1], X);
}

bool rout12_has_real_value(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    for (std::int32_t i = 1; i <= N; ++i) {
        if (!component_real(A, B, C, X, i)) {
            return false;
        }
    }
    return true;
}

// With M < 0 the sum is empty: an exact zero whatever the components.
bool rout_has_real_value(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                         std::int32_t M, std::int32_t K1, std::int32_t K2) {
    return M < 0 || (rout12_has_real_value(N, A, B, C, X) && component_real(A, B, C, X, K1) &&
                     component_real(A, B, C, X, K2) && std::isfinite(W) && has_a_series(C[K1 - 1]) &&
                     has_a_series(C[K2 - 1]));
}

// Out of the domain the mathematics has no real value in any precision.
const result no_real_value{std::nan(""), std::numeric_limits<double>::infinity(), precision<double_double>::bits,
                           false, std::numeric_limits<double>::infinity()};

template <class Real>
derivative rounded_derivative(const tracked<Real>& exact_derivative) {
    derivative d;
    d.value = nearest_binary64(exact_derivative);
    d.bound = relative_bound_of_binary64(exact_derivative, d.value);
    // As the value: an infinity where the derivative is beyond binary64's
    // range, 0 where its interval holds zero, a NaN where not even its
    // magnitude is known.
    if (!(d.bound <= std::numeric_limits<double>::max()) &&
        !(std::isinf(d.value) && rounding_is_decided(exact_derivative))) {
        d.bound = std::numeric_limits<double>::infinity();
        d.value = without_relative_bound(exact_derivative, d.absolute_bound);
    } else {
        d.absolute_bound = absolute_bound_of_binary64(exact_derivative, d.value);
    }
    return d;
}

// Every derivative of one evaluation, rounded: the first N of each array.
template <class Real>
void round_gradient(std::int32_t N, const tracked_gradient<Real>& g, gradient& out) {
    out.value = rounded(g.value);
    for (std::int32_t i = 0; i < N; ++i) {
        out.dA[i] = rounded_derivative(g.dA[i]);
        out.dB[i] = rounded_derivative(g.dB[i]);
        out.dC[i] = rounded_derivative(g.dC[i]);
    }
    out.dX = rounded_derivative(g.dX);
    out.dW = rounded_derivative(g.dW);
}

bool derivatives_settled(std::int32_t N, const gradient& g) {
    bool settled = g.dX.bound <= target_derivative_bound && g.dW.bound <= target_derivative_bound;
    for (std::int32_t i = 0; i < N; ++i) {
        settled = settled && g.dA[i].bound <= target_derivative_bound && g.dB[i].bound <= target_derivative_bound &&
                  g.dC[i].bound <= target_derivative_bound;
    }
    return settled;
}

const derivative& tighter(const derivative& a, const derivative& b) {
    if (a.bound == b.bound && std::isinf(a.bound)) {  // both around zero or unknown: the tighter absolute bound
        return b.absolute_bound < a.absolute_bound ? b : a;
    }
    return b.bound < a.bound ? b : a;
}

// As evaluated(): the value is chosen as the value alone would be (the same
// bits), each derivative is the tighter of the two precisions'.
template <class Evaluation>
void evaluated_gradient(std::int32_t N, const Evaluation& evaluation, gradient& out) {
    {
        tracked_gradient<double_double> fast;
        evaluation(fast);
        round_gradient(N, fast, out);
    }
    const bool value_settled = out.value.bound <= target_relative_bound && out.value.correctly_rounded;
    if (value_settled && derivatives_settled(N, out)) {
        return;
    }
    gradient wide_gradient;
    try {
        tracked_gradient<wide_real> wide;
        evaluation(wide);
        round_gradient(N, wide, wide_gradient);
    } catch (...) {  // as evaluated(): no value from this precision
        return;
    }
    if (!value_settled) {
        out.value = better_of(out.value, wide_gradient.value);
    }
    for (std::int32_t i = 0; i < N; ++i) {
        out.dA[i] = tighter(out.dA[i], wide_gradient.dA[i]);
        out.dB[i] = tighter(out.dB[i], wide_gradient.dB[i]);
        out.dC[i] = tighter(out.dC[i], wide_gradient.dC[i]);
    }
    out.dX = tighter(out.dX, wide_gradient.dX);
    out.dW = tighter(out.dW, wide_gradient.dW);
}

void fill_no_real_value(std::int32_t N, gradient& out) {
    const derivative none{std::nan(""), std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    out.value = no_real_value;
    for (std::int32_t i = 0; i < N; ++i) {
        out.dA[i] = out.dB[i] = out.dC[i] = none;
    }
    out.dX = out.dW = none;
}

}  // namespace

result evaluate_dll_rout12(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    if (!rout12_has_real_value(N, A, B, C, X)) {
        return no_real_value;
    }
    return evaluated([&](auto real) { return dll_rout12<decltype(real)>(N, A, B, C, X); });
}

result evaluate_dll_rout(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                         std::int32_t M, std::int32_t K1, std::int32_t K2) {
    if (!rout_has_real_value(N, A, B, C, W, X, M, K1, K2)) {
        return no_real_value;
    }
    return evaluated([&](auto real) { return dll_rout<decltype(real)>(N, A, B, C, W, X, M, K1, K2); });
}

void gradient_dll_rout12(std::int32_t N, const double* A, const double* B, const double* C, double X, gradient& out) {
    if (!rout12_has_real_value(N, A, B, C, X)) {
        fill_no_real_value(N, out);
        return;
    }
    evaluated_gradient(
        N, [&](auto& g) { dll_rout12_gradient(N, A, B, C, X, g); }, out);
}

// The derivatives of every component the call reads: K1 and K2 too where
// they lie beyond N.
void gradient_dll_rout(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                       std::int32_t M, std::int32_t K1, std::int32_t K2, gradient& out) {
    const std::int32_t entries = quarrix_rout_entries_read(N, M, K1, K2);
    if (!rout_has_real_value(N, A, B, C, W, X, M, K1, K2)) {
        fill_no_real_value(entries, out);
        return;
    }
    evaluated_gradient(
        entries, [&](auto& g) { dll_rout_gradient(N, A, B, C, W, X, M, K1, K2, g); }, out);
}

}  // namespace quarrix::mathematics
