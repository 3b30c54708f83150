// The gradient of the mathematics in every build (the sanitizer legs
// included): each partial derivative agrees with a central difference of
// the evaluator's own value (a step of 1e-6 of the parameter: good to
// about 1e-9 of the derivative, or of RES / p where that is larger), the gradient's value has the value's bits, a
// derivative with respect to a parameter of 0 is NaN with an infinite
// bound, and the C interface writes the first N entries and nothing on an
// index error.  The exact check is tests/gradient/test_gradient.py.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "math/mathematics.hpp"
#include "quarrix/quarrix_math.h"

namespace {

using namespace quarrix::mathematics;

// One set of arguments for either routine. N is not stored: the helpers take it from the length of
// A, so A, B and C must be equally long.
struct call {
    const char* name;
    std::vector<double> A, B, C;
    double W, X;
    // K1 and K2 count components from 1. When M is -2, neither they nor W reach the evaluator.
    int M, K1, K2;  // M = -2: DLL_ROUT12
};

// An arithmetic progression, not one value repeated: repeated(0.3, 0.02) runs from 0.3 to 2.3 over
// its 101 entries.
std::vector<double> repeated(double first, double step) {
    std::vector<double> v(101);
    for (int i = 0; i < 101; ++i) {
        v[i] = first + step * i;
    }
    return v;
}

// Every parameter that gets differenced must be nonzero, because the difference and its tolerance
// both divide by it. A, C and X must also be positive, since their scales are formed without fabs;
// B and W may be negative. The C interface test uses row 0 with N = 3, K1 = 1 and K2 = 3 written
// out as literals, so changing that row means changing the test.
const call calls[] = {
    {"three components, M 8", {1, 25, 0.5}, {1, 1, 0.8}, {1, 1, 2}, 1.5, 2.0, 8, 1, 3},
    {"K1 = K2, M 12", {1, 2, 0.7}, {1, -0.6, 1.2}, {1, 1.5, 0.8}, -0.5, 0.8, 12, 2, 2},
    {"M 20", {30, 0.5}, {1, 1}, {1, 1}, 1.0, 1.0, 20, 1, 2},
    {"N 101, M 5", repeated(0.3, 0.02), repeated(0.6, 0.01), repeated(0.4, 0.015), 0.7, 1.1, 5, 17, 88},
    {"tiny parameters", {4e-300, 1e-300}, {1e-150, 2e-150}, {1e-300, 3e-300}, 1e-200, 1.0, 8, 1, 2},
    {"rout12", {1, 25, 0.5}, {1, 1, 0.8}, {1, 1, 2}, 1.0, 2.0, -2, 0, 0},
    {"rout12, N 101", repeated(0.3, 0.02), repeated(0.6, 0.01), repeated(0.4, 0.015), 1.0, 1.1, -2, 0, 0},
};

bool is_rout12(const call& c) { return c.M == -2; }

result value_of(const call& c) {
    const int n = static_cast<int>(c.A.size());
    return is_rout12(c) ? evaluate_dll_rout12(n, c.A.data(), c.B.data(), c.C.data(), c.X)
                        : evaluate_dll_rout(n, c.A.data(), c.B.data(), c.C.data(), c.W, c.X, c.M, c.K1, c.K2);
}

// Chooses the routine by the same test as value_of, so the two results for one call are
// comparable. The caller owns the returned object.
std::unique_ptr<gradient> gradient_of(const call& c) {
    auto g = std::make_unique<gradient>();
    const int n = static_cast<int>(c.A.size());
    if (is_rout12(c)) {
        gradient_dll_rout12(n, c.A.data(), c.B.data(), c.C.data(), c.X, *g);
    } else {
        gradient_dll_rout(n, c.A.data(), c.B.data(), c.C.data(), c.W, c.X, c.M, c.K1, c.K2, *g);
    }
    return g;
}

// (f(p (1 + h)) - f(p (1 - h))) / (2 h p) for the parameter SET changes.
template <class Set>
double central_difference(call c, double p, Set set) {
    // The step is relative, so it suits parameters of any size: p = 25 is evaluated at 25.000025
    // and 24.999975, and the difference is divided by 5e-5. At p = 1e-300 the divisor is 2e-306,
    // still a normal double.
    const double h = 1e-6;
    set(c, p * (1.0 + h));
    // c is this function's own copy, so the shared table stays unchanged. The second set starts
    // again from p, not from the shifted value.
    const double up = value_of(c).value;
    set(c, p * (1.0 - h));
    const double down = value_of(c).value;
    // For a negative p the step and the divisor both change sign, so the quotient keeps the
    // derivative's sign.
    return (up - down) / (2.0 * h * p);
}

// SCALE is |RES / p|. Two values near RES, each rounded to about 1e-16 of it, leave noise of about
// 1e-10 RES / p after division by 2e-6 p. A derivative much smaller than that scale therefore
// can't be held to a tolerance relative to itself.
void expect_near_difference(const derivative& d, double difference, double scale, const std::string& what) {
    EXPECT_LE(d.bound, 1e-13) << what;
    EXPECT_NEAR(d.value, difference, 1e-7 * std::max(std::fabs(difference), scale)) << what;
}

// Each parameter costs two full evaluations, so the row with N = 101 and M = 5 takes 610 of them.
TEST(Gradient, EveryDerivativeAgreesWithACentralDifferenceOfTheValue) {
    for (const call& c : calls) {
        const auto g = gradient_of(c);
        const double res = std::fabs(g->value.value);
        for (std::size_t i = 0; i < c.A.size(); ++i) {
            const std::string where = std::string(c.name) + ", component " + std::to_string(i + 1);
            expect_near_difference(g->dA[i], central_difference(c, c.A[i], [i](call& k, double v) { k.A[i] = v; }),
                                   res / c.A[i], where + ", A");
            expect_near_difference(g->dB[i], central_difference(c, c.B[i], [i](call& k, double v) { k.B[i] = v; }),
                                   res / std::fabs(c.B[i]), where + ", B");
            expect_near_difference(g->dC[i], central_difference(c, c.C[i], [i](call& k, double v) { k.C[i] = v; }),
                                   res / c.C[i], where + ", C");
        }
        expect_near_difference(g->dX, central_difference(c, c.X, [](call& k, double v) { k.X = v; }), res / c.X,
                               std::string(c.name) + ", X");
        if (!is_rout12(c)) {
            expect_near_difference(g->dW, central_difference(c, c.W, [](call& k, double v) { k.W = v; }),
                                   res / std::fabs(c.W), std::string(c.name) + ", W");
        }
    }
}

TEST(Gradient, TheValueHasTheValueAlonesBits) {
    for (const call& c : calls) {
        const result alone = value_of(c);
        const auto g = gradient_of(c);
        // Comparing bytes is stricter than ==, which would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&alone.value, &g->value.value, sizeof alone.value), 0) << c.name;
        EXPECT_EQ(alone.bound, g->value.bound) << c.name;
        EXPECT_EQ(alone.correctly_rounded, g->value.correctly_rounded) << c.name;
    }
}

TEST(Gradient, AParameterOfZeroHasNoDerivative) {
    const call c{"A1 = 0", {0.0, 2.0}, {1, 1}, {1, 1}, 1.0, 1.0, -2, 0, 0};
    const auto g = gradient_of(c);
    // NaN compares unequal even to itself, so this needs isnan.
    EXPECT_TRUE(std::isnan(g->dA[0].value));
    EXPECT_EQ(g->dA[0].bound, std::numeric_limits<double>::infinity());
    // The value is an exact zero, and so are the others' derivatives.
    EXPECT_EQ(g->value.value, 0.0);
    EXPECT_EQ(g->dA[1].value, 0.0);
    EXPECT_EQ(g->dA[1].bound, 0.0);
}

// The output arrays have five entries for N = 3, and all start at -7, so a write past the third
// entry or after a refused call shows up.
TEST(Gradient, TheCInterfaceWritesTheFirstNEntriesAndNothingOnAnIndexError) {
    const call& c = calls[0];
    const quarrix_math_derivative untouched{-7.0, -7.0};
    quarrix_math_derivative d_a[5], d_b[5], d_c[5], d_x = untouched, d_w = untouched;
    std::fill(d_a, d_a + 5, untouched);
    std::fill(d_b, d_b + 5, untouched);
    std::fill(d_c, d_c + 5, untouched);
    quarrix_math_certified_result value{-7.0, -7.0, -7, -7};
    // Only the order, 25, is out of range here; the indices 1 and 3 are valid for N = 3.
    ASSERT_EQ(quarrix_math_gradient_dll_rout(3, c.A.data(), c.B.data(), c.C.data(), c.W, c.X, 25, 1, 3, &value, d_a,
                                             d_b, d_c, &d_x, &d_w),
              QUARRIX_MATH_ORDER_OUTSIDE);
    EXPECT_EQ(value.value, -7.0);
    EXPECT_EQ(d_a[0].value, -7.0);
    EXPECT_EQ(d_x.value, -7.0);
    ASSERT_EQ(quarrix_math_gradient_dll_rout(3, c.A.data(), c.B.data(), c.C.data(), c.W, c.X, c.M, 1, 3, &value, d_a,
                                             d_b, d_c, &d_x, &d_w),
              QUARRIX_MATH_OK);
    const auto g = gradient_of(c);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(d_a[i].value, g->dA[i].value);
        EXPECT_EQ(d_c[i].bound, g->dC[i].bound);
    }
    // The first entry past N still holds its initial value after the successful call.
    EXPECT_EQ(d_a[3].value, -7.0);
    EXPECT_EQ(d_w.value, g->dW.value);
    // One derivative by reference, as VBA asks for it: dB2, and W.
    const int32_t n = 3, m = c.M, k1 = 1, k2 = 3, b = QUARRIX_MATH_WITH_RESPECT_TO_B, w = QUARRIX_MATH_WITH_RESPECT_TO_W,
                  second = 2, none = 0;
    double one = 0.0, bound = 0.0;
    ASSERT_EQ(quarrix_math_by_reference_rout_derivative(&n, c.A.data(), c.B.data(), c.C.data(), &c.W, &c.X, &m, &k1,
                                                        &k2, &b, &second, &one, &bound),
              QUARRIX_MATH_OK);
    // Components are numbered from 1 in the interface, so component 2 is dB[1] here. W has no
    // component, and 0 is passed for it.
    EXPECT_EQ(one, g->dB[1].value);
    EXPECT_EQ(bound, g->dB[1].bound);
    ASSERT_EQ(quarrix_math_by_reference_rout_derivative(&n, c.A.data(), c.B.data(), c.C.data(), &c.W, &c.X, &m, &k1,
                                                        &k2, &w, &none, &one, &bound),
              QUARRIX_MATH_OK);
    EXPECT_EQ(one, g->dW.value);
    // A parameter the call does not have.
    const int32_t fourth = 4;
    // Component 4 of 3 still returns the OK status; the NaN and the infinite bound are what tell
    // the caller.
    ASSERT_EQ(quarrix_math_by_reference_rout12_derivative(&n, c.A.data(), c.B.data(), c.C.data(), &c.X, &b, &fourth,
                                                          &one, &bound),
              QUARRIX_MATH_OK);
    EXPECT_TRUE(std::isnan(one));
    EXPECT_EQ(bound, std::numeric_limits<double>::infinity());
}

}  // namespace
