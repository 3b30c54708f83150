// DLL_ROUT12 through the shared library, loaded by file name as a host does.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <random>

#include "quarrix/Quarrix1_2.h"
#include "core/coefficients/coefficients.hpp"
#include "support/test_support.hpp"

namespace {

using quarrix::test::bits_of;
using quarrix::test::capture_stderr;
using quarrix::test::Library;

using Components = std::array<double, 101>;

class DllRout12 : public ::testing::Test {
protected:
    Library library{QUARRIX1_2_LIBRARY};
    decltype(&DLL_ROUT12) routine = library.routine<void(const int32_t*, const double*, const double*, const double*,
                                                         const double*, const void*, double*)>("DLL_ROUT12");
    Components A{}, B{}, C{};

    void SetUp() override {
        for (int i = 0; i < 101; ++i) {
            A[i] = 0.2 + 0.37 * i;
            B[i] = 0.6 + 0.011 * i;
            C[i] = 1.9 - 0.013 * i;
        }
    }

    double call(int32_t n, double x, double initial = -7.25, const void* spare = nullptr) {
        double res = initial;
        routine(&n, A.data(), B.data(), C.data(), &x, spare, &res);
        return res;
    }

    // The coefficient of element i as the library computes it.
    double coefficient(int i, double x) const {
        double p;
        quarrix::GAUSSP0(A[i], B[i], C[i], x, p);
        return p;
    }
};

TEST_F(DllRout12, EmptyProductIsExactlyOne) {
    // Nothing is read: the arrays may hold anything.
    A.fill(std::nan(""));
    for (int32_t n : {0, -5, std::numeric_limits<int32_t>::min()}) {
        EXPECT_EQ(bits_of(call(n, std::nan(""))), bits_of(1.0)) << n;
    }
}

TEST_F(DllRout12, ProductInAscendingOrderFromOne) {
    const double x = 1.3;
    EXPECT_EQ(bits_of(call(1, x)), bits_of(coefficient(0, x)));
    for (int32_t n : {3, 17, 101}) {
        double expected = 1.0;
        for (int i = 0; i < n; ++i) {
            expected = expected * coefficient(i, x);
        }
        EXPECT_EQ(bits_of(call(n, x)), bits_of(expected)) << n;
    }
}

// Find inputs where the three coefficients' product depends on its
// grouping; RES must be the ascending one.
TEST_F(DllRout12, OnlyTheAscendingOrderReproducesTheBits) {
    std::mt19937_64 rng(12);
    std::uniform_real_distribution<double> uniform(0.2, 4.0);
    int distinguishing = 0;
    for (int trial = 0; trial < 2000 && distinguishing < 20; ++trial) {
        for (int i = 0; i < 3; ++i) {
            A[i] = uniform(rng);
            B[i] = uniform(rng);
            C[i] = uniform(rng);
        }
        const double x = uniform(rng);
        const double p1 = coefficient(0, x), p2 = coefficient(1, x), p3 = coefficient(2, x);
        const double ascending = ((1.0 * p1) * p2) * p3;
        const double descending = ((1.0 * p3) * p2) * p1;
        if (bits_of(ascending) == bits_of(descending)) {
            continue;
        }
        ++distinguishing;
        EXPECT_EQ(bits_of(call(3, x)), bits_of(ascending));
    }
    EXPECT_GE(distinguishing, 20);
}

TEST_F(DllRout12, EveryComponentEntersTheProduct) {
    const double x = 0.9;
    // The 101st element is read: a NaN there shows in RES.
    A[100] = std::nan("");
    EXPECT_TRUE(std::isnan(call(101, x)));
    EXPECT_TRUE(std::isfinite(call(100, x)));
    // A zero coefficient (A = 0) makes the product zero...
    SetUp();
    A[4] = 0.0;
    EXPECT_EQ(call(10, x), 0.0);
    // ... and times a NaN coefficient (B = 0) it is NaN: nothing is skipped.
    B[7] = 0.0;
    EXPECT_TRUE(std::isnan(call(10, x)));
}

TEST_F(DllRout12, SignOfBAndTheSpareArgumentDoNotMatter) {
    const double x = 2.2;
    const double reference = call(50, x);
    for (double& b : B) {
        b = -b;
    }
    EXPECT_EQ(bits_of(call(50, x)), bits_of(reference));
    int spare = 42;
    EXPECT_EQ(bits_of(call(50, x, 0.0, &spare)), bits_of(reference));
    EXPECT_EQ(bits_of(call(50, x, 0.0, reinterpret_cast<const void*>(0x1))), bits_of(reference))
        << "the sixth address is never dereferenced";
}

TEST_F(DllRout12, MoreThan101ComponentsIsAnIndexError) {
    for (int32_t n : {102, 1000, std::numeric_limits<int32_t>::max()}) {
        double res = 0.0;
        const std::string err = capture_stderr([&] { res = call(n, 1.0, -7.25); });
        EXPECT_EQ(bits_of(res), bits_of(-7.25)) << "RES is left as it was";
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("DLL_ROUT12"), std::string::npos) << err;
        EXPECT_NE(err.find("N = " + std::to_string(n)), std::string::npos) << err;
    }
    // The process is alive and the library still works.
    EXPECT_EQ(bits_of(call(0, 1.0)), bits_of(1.0));
}

}  // namespace
