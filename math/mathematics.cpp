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
    r.value = precision<Real>::to_double(exact_value.value);
    r.bound = relative_bound_of_binary64(exact_value, r.value);
    r.bits = precision<Real>::bits;
    return r;
}

// Double-double, and the wide precision where that is not enough.
template <class Evaluation>
result evaluated(const Evaluation& evaluation) {
    const result fast = rounded(evaluation(double_double{}));
    if (fast.bound <= target_relative_bound) {
        return fast;
    }
    result wide;
    try {
        wide = rounded(evaluation(wide_real{}));
    } catch (...) {  // Boost's own range errors: no value from this precision
        return fast;
    }
    return wide.bound <= fast.bound || std::isnan(fast.bound) ? wide : fast;
}

bool component_real(const double* A, const double* B, const double* C, double X, std::int32_t i) {
    return quantities_of<double_double>(A[i - 1], B[i - 1], C[i - 1], X).real;
}

// Out of the domain the mathematics has no real value in any precision.
const result no_real_value{std::nan(""), std::numeric_limits<double>::infinity(), precision<double_double>::bits};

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
        if (!component_real(A, B, C, X, K1) || !component_real(A, B, C, X, K2) || !std::isfinite(W)) {
            return no_real_value;
        }
    }
    return evaluated([&](auto real) { return dll_rout<decltype(real)>(N, A, B, C, W, X, M, K1, K2); });
}

}  // namespace quarrix::mathematics
