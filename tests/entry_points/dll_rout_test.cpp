// DLL_ROUT through the shared library, loaded by file name as a host does.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "quarrix/Quarrix1_3.h"
#include "core/coefficients/coefficients.hpp"
#include "core/series/p1fn.hpp"
#include "support/test_support.hpp"

namespace {

using quarrix::test::bits_of;
using quarrix::test::capture_stderr;
using quarrix::test::Library;

using Components = std::array<double, 101>;
using quarrix::test::DllRoutFn;

class DllRout : public ::testing::Test {
protected:
    Library library{QUARRIX1_3_LIBRARY};
    DllRoutFn* routine = library.routine<DllRoutFn>("DLL_ROUT");
    Components A{}, B{}, C{};

    void SetUp() override {
        for (int i = 0; i < 101; ++i) {
            A[i] = 0.9 + 0.05 * i;
            B[i] = 1.1 + 0.004 * i;
            C[i] = 1.2 - 0.003 * i;
        }
    }

    double call(int32_t n, double w, double x, int32_t m, int32_t k1, int32_t k2, double initial = -7.25) {
        double res = initial;
        routine(&n, A.data(), B.data(), C.data(), &w, &x, &m, &k1, &k2, &res);
        return res;
    }

    double q(std::int32_t j, int32_t k, double x) const {
        double r;
        EXPECT_TRUE(quarrix::P1FN(j, A[k - 1], B[k - 1], C[k - 1], x, r));
        return r;
    }
    double p0(int32_t k, double x) const {
        double r;
        quarrix::COEFP0(A[k - 1], B[k - 1], C[k - 1], x, r);
        return r;
    }
};

TEST_F(DllRout, NegativeOrderGivesPositiveZeroWithoutTheSeries) {
    // K1 and K2 are never used as indexes: values that would read far
    // outside the arrays are accepted.
    for (int32_t n : {0, 1, 50, 101}) {
        for (auto [k1, k2] : {std::pair{1, 2}, {0, 0}, {-100000, 1 << 30}, {std::numeric_limits<int32_t>::min(), 5}}) {
            const double res = call(n, 2.0, 0.8, -1, k1, k2);
            EXPECT_EQ(bits_of(res), bits_of(0.0)) << n << " " << k1 << " " << k2;
        }
    }
    EXPECT_EQ(bits_of(call(3, 2.0, 0.8, std::numeric_limits<int32_t>::min(), 1, 2)), bits_of(0.0));
}

TEST_F(DllRout, OrderZeroIsTheClosedFormula) {
    const double x = 0.8, w = 1.75;
    // N = 4, K1 = 2, K2 = 4: PROD = (1.0 P0(1)) P0(3).
    const double prod = (1.0 * p0(1, x)) * p0(3, x);
    const double expected = ((x * (q(0, 2, x) * q(0, 4, x))) * prod) * w;
    EXPECT_EQ(bits_of(call(4, w, x, 0, 2, 4)), bits_of(expected));
}

TEST_F(DllRout, ProductSkipsExactlyTheSingledOutComponents) {
    const double x = 0.8, w = 1.5;
    // N = 2 with K1 = 1, K2 = 2 leaves the empty product, as N = 0 does.
    EXPECT_EQ(bits_of(call(2, w, x, 5, 1, 2)), bits_of(call(0, w, x, 5, 1, 2)));
    // K1, K2 beyond N: their parameters are read but nothing is skipped, and
    // the product of N = 1 is P0(1):  (((XP CONV) P0(1)) 1.0) equals
    // (((XP CONV) 1.0) P0(1)) bit for bit.
    EXPECT_EQ(bits_of(call(1, 1.0, x, 6, 3, 7)), bits_of(call(0, p0(1, x), x, 6, 3, 7)));
    // K1 = K2: the integral of the square of one series; one component skipped.
    const double square = call(3, 1.0, x, 4, 2, 2);
    EXPECT_EQ(bits_of(square), bits_of(call(0, (1.0 * p0(1, x)) * p0(3, x), x, 4, 2, 2)));
}

TEST_F(DllRout, ZeroFactorAndIEEEPropagation) {
    EXPECT_EQ(call(5, 0.0, 0.8, 6, 1, 2), 0.0);
    // A NaN coefficient among the others (B = 0) reaches RES.
    B[3] = 0.0;
    EXPECT_TRUE(std::isnan(call(5, 1.0, 0.8, 3, 1, 2)));
    EXPECT_EQ(bits_of(call(5, 1.0, 0.8, -1, 1, 2)), bits_of(0.0)) << "M < 0 still gives +0";
}

// With M = 20 all 21 orders enter; the sum of the stated terms agrees with
// the integral of the two series' product kept to degree 20, evaluated
// independently in long double from the same coefficients.
TEST_F(DllRout, HighestOrderUsesAllTwentyOneOrders) {
    const double x = 0.8, w = 1.25;
    const int32_t n = 3, k1 = 1, k2 = 2;
    std::array<double, 21> q1{}, q2{};
    for (int j = 0; j <= 20; ++j) {
        q1[j] = q(j, k1, x);
        q2[j] = q(j, k2, x);
    }
    long double integral = 0.0L;
    for (int k = 0; k <= 20; ++k) {
        long double conv = 0.0L;
        for (int j = 0; j <= k; ++j) {
            conv += static_cast<long double>(q1[k - j]) * q2[j];
        }
        integral += std::pow(static_cast<long double>(x), k + 1) / (k + 1) * conv;
    }
    const long double expected = integral * p0(3, x) * w;
    const double res = call(n, w, x, 20, k1, k2);
    std::printf("DLL_ROUT M = 20: %.17g, long double assembly %.17Lg\n", res, expected);
    EXPECT_NEAR(res, static_cast<double>(expected), 1e-13 * std::fabs(static_cast<double>(expected)));
    EXPECT_NE(bits_of(res), bits_of(call(n, w, x, 19, k1, k2))) << "order 20 contributes";
}

TEST_F(DllRout, IndexErrorsLeaveResUntouched) {
    struct Case {
        int32_t n, m, k1, k2;
        const char* named;
    };
    const Case cases[] = {
        {3, 21, 1, 2, "M = 21"},       {102, 3, 1, 2, "N = 102"},     {3, 3, 0, 2, "K1 = 0"},
        {3, 3, 1, 102, "K2 = 102"},    {102, -1, 1, 2, "N = 102"},    {3, 3, -4, 2, "K1 = -4"},
        {3, 1000, 1, 2, "M = 1000"},   {3, 21, 0, 2, "K1 = 0"},
    };
    for (const auto& c : cases) {
        double res = 0.0;
        const std::string err = capture_stderr([&] { res = call(c.n, 1.0, 0.8, c.m, c.k1, c.k2, -7.25); });
        EXPECT_EQ(bits_of(res), bits_of(-7.25)) << c.named;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("DLL_ROUT:"), std::string::npos) << err;
        EXPECT_NE(err.find(c.named), std::string::npos) << err;
    }
    EXPECT_TRUE(std::isfinite(call(3, 1.0, 0.8, 2, 1, 2))) << "the library still works";
}

}  // namespace
