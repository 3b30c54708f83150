// Double-double first, the wide precision where its bound is not enough.
#include "math/mathematics.hpp"

#include <cmath>
#include <limits>

#include "math/double_double.hpp"
#include "math/evaluate.hpp"
#include "math/wide.hpp"

namespace quarrix::mathematics {

namespace {

template <class Real>
result rounded(const tracked<Real>& exact_value) {
    result r;
    r.bits = precision<Real>::bits;
    r.value = nearest_binary64(exact_value);
    r.bound = relative_bound_of_binary64(exact_value, r.value);
    r.correctly_rounded = rounding_is_decided(exact_value);
    if (!(r.bound <= std::numeric_limits<double>::max()) && !(std::isinf(r.value) && r.correctly_rounded)) {
        // Not even the magnitude is known: no value, rather than a guess.
        r.value = std::nan("");
        r.bound = std::numeric_limits<double>::infinity();
        r.correctly_rounded = false;
    }
    return r;
}

// Of two evaluations of one call, the one that decides the rounding, else
// the one with the tighter bound.
result better_of(const result& a, const result& b) {
    if (a.correctly_rounded != b.correctly_rounded) {
        return a.correctly_rounded ? a : b;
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

// Out of the domain the mathematics has no real value in any precision.
const result no_real_value{std::nan(""), std::numeric_limits<double>::infinity(), precision<double_double>::bits,
                           false};

}  // namespace

result evaluate_dll_rout12(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    for (std::int32_t i = 1; i <= N; ++i) {
        if (!component_real(A, B, C, X, i)) {
            return no_real_value;
        }
    }
    return evaluated([&](auto real) { return dll_rout12<decltype(real)>(N, A, B, C, X); });
}

result evaluate_dll_rout(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                         std::int32_t M, std::int32_t K1, std::int32_t K2) {
    if (M >= 0) {
        for (std::int32_t i = 1; i <= N; ++i) {
            if (!component_real(A, B, C, X, i)) {
                return no_real_value;
            }
        }
        if (!component_real(A, B, C, X, K1) || !component_real(A, B, C, X, K2) || !std::isfinite(W) ||
            !has_a_series(C[K1 - 1]) || !has_a_series(C[K2 - 1])) {
            return no_real_value;
        }
    }
    return evaluated([&](auto real) { return dll_rout<decltype(real)>(N, A, B, C, W, X, M, K1, K2); });
}

}  // namespace quarrix::mathematics
