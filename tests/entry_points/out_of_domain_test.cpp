// Inputs outside the domain through the exported routines: the results
// that IEEE arithmetic gives and that the libraries promise (no error is
// reported, nothing aborts).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

#include "support/test_support.hpp"

namespace {

using quarrix::test::bits_of;
using quarrix::test::capture_stderr;
using quarrix::test::hex;
using quarrix::test::Library;

using quarrix::test::DllRout12Fn;
using quarrix::test::DllRoutFn;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

enum class Expect { NaN, PositiveZero, PositiveInfinity, NonFinite, Finite };

const char* name_of(Expect e) {
    switch (e) {
    case Expect::NaN: return "NaN";
    case Expect::PositiveZero: return "+0";
    case Expect::PositiveInfinity: return "+inf";
    case Expect::NonFinite: return "not finite";
    case Expect::Finite: return "finite";
    }
    return "?";
}

bool matches(double value, Expect e) {
    switch (e) {
    case Expect::NaN: return std::isnan(value);
    case Expect::PositiveZero: return bits_of(value) == bits_of(0.0);
    case Expect::PositiveInfinity: return value == inf;
    case Expect::NonFinite: return !std::isfinite(value);
    case Expect::Finite: return std::isfinite(value);
    }
    return false;
}

// One component changed from a well-behaved set of three.
struct Row {
    const char* what;
    double a, b, c, x;  // component 1 (NaN-free defaults elsewhere)
    Expect rout12;      // DLL_ROUT12, N = 3
    Expect rout;        // DLL_ROUT, N = 3, M = 4, K1 = 1, K2 = 2
};

const Row rows[] = {
    {"A < 0", -1.0, 1.0, 1.0, 1.0, Expect::NaN, Expect::NaN},
    {"C < 0", 1.0, 1.0, -1.0, 1.0, Expect::NaN, Expect::NaN},
    {"X < 0", 1.0, 1.0, 1.0, -1.0, Expect::NaN, Expect::NaN},
    {"B = 0", 1.0, 0.0, 1.0, 1.0, Expect::NaN, Expect::NaN},
    {"X = 0", 1.0, 1.0, 1.0, 0.0, Expect::NaN, Expect::NaN},
    {"A = 0", 0.0, 1.0, 1.0, 1.0, Expect::PositiveZero, Expect::NonFinite},
    {"C = 0", 1.0, 1.0, 0.0, 1.0, Expect::PositiveZero, Expect::NonFinite},
    {"A NaN", nan_value, 1.0, 1.0, 1.0, Expect::NaN, Expect::NaN},
    {"B NaN", 1.0, nan_value, 1.0, 1.0, Expect::NaN, Expect::NaN},
    {"C NaN", 1.0, 1.0, nan_value, 1.0, Expect::NaN, Expect::NaN},
    {"X NaN", 1.0, 1.0, 1.0, nan_value, Expect::NaN, Expect::NaN},
    {"A infinite", inf, 1.0, 1.0, 1.0, Expect::PositiveZero, Expect::NonFinite},  // Z infinite: series value 0
    {"B infinite", 1.0, inf, 1.0, 1.0, Expect::PositiveZero, Expect::NonFinite},  // Z = 0: I1(0) = 0
    {"well inside", 1.0, 1.0, 1.0, 1.0, Expect::Finite, Expect::Finite},
};

class OutOfDomain : public ::testing::Test {
protected:
    Library rout12_library{QUARRIX1_2_LIBRARY};
    Library rout_library{QUARRIX1_3_LIBRARY};
    DllRout12Fn* rout12 = rout12_library.routine<DllRout12Fn>("DLL_ROUT12");
    DllRoutFn* rout = rout_library.routine<DllRoutFn>("DLL_ROUT");
    std::array<double, 101> A{}, B{}, C{};

    void SetUp() override {
        A.fill(1.2);
        B.fill(0.9);
        C.fill(0.8);
    }

    double call12(int32_t n, double x) {
        double res = -5.0;
        rout12(&n, A.data(), B.data(), C.data(), &x, nullptr, &res);
        return res;
    }
    double call(int32_t n, double w, double x, int32_t m, int32_t k1, int32_t k2) {
        double res = -5.0;
        rout(&n, A.data(), B.data(), C.data(), &w, &x, &m, &k1, &k2, &res);
        return res;
    }
};

// X is shared by all components; the other values belong to component 1.
TEST_F(OutOfDomain, TableOfInputsAndTheirIeeeResults) {
    for (const Row& row : rows) {
        A[0] = row.a;
        B[0] = row.b;
        C[0] = row.c;
        double r12 = 0.0, r13 = 0.0;
        const std::string errors = capture_stderr([&] {
            r12 = call12(3, row.x);
            r13 = call(3, 0.75, row.x, 4, 1, 2);
        });
        EXPECT_TRUE(matches(r12, row.rout12)) << row.what << ": DLL_ROUT12 gives " << hex(r12) << ", expected "
                                              << name_of(row.rout12);
        EXPECT_TRUE(matches(r13, row.rout)) << row.what << ": DLL_ROUT gives " << hex(r13) << ", expected "
                                            << name_of(row.rout);
        EXPECT_EQ(errors, "") << row.what << ": nothing is reported for real arguments";
    }
}

TEST_F(OutOfDomain, OverflowAndTheOtherArguments) {
    // Coefficients near 1e151 each: their product overflows to +inf.
    A.fill(1e-300);
    C.fill(1e300);
    B.fill(1.0);
    EXPECT_EQ(call12(3, 1.0), inf);
    EXPECT_EQ(call12(101, 1.0), inf);
    SetUp();
    // W NaN or infinite flows into RES; M < 0 gives +0 whatever W is.
    EXPECT_TRUE(std::isnan(call(3, nan_value, 1.0, 3, 1, 2)));
    EXPECT_FALSE(std::isfinite(call(3, inf, 1.0, 3, 1, 2)));
    EXPECT_EQ(bits_of(call(3, nan_value, nan_value, -1, 0, 0)), bits_of(0.0));
    // A NaN in a component that takes no part in the call changes nothing.
    const double before = call(3, 0.75, 1.0, 3, 1, 2);
    A[50] = nan_value;
    EXPECT_EQ(bits_of(call(3, 0.75, 1.0, 3, 1, 2)), bits_of(before));
}

}  // namespace
