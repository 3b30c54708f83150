// The zero-order coefficient: its switch, its IEEE paths, its symmetry, and
// its value against an independent long-double evaluation of
// 2 sqrt(C) sqrt(2 pi) e^-Z I1(Z) / sqrt(B^2 X).
#include <gtest/gtest.h>

#include <boost/math/special_functions/bessel.hpp>
#include <cmath>
#include <limits>

#include "core/bessel/bessel.hpp"
#include "core/coefficients/coefficients.hpp"
#include "support/test_support.hpp"

namespace {

using namespace quarrix;
using quarrix::test::bits_of;
using quarrix::test::relative_error;
using quarrix::test::ulp_distance;

constexpr double inf = std::numeric_limits<double>::infinity();

double coefp0(double a, double b, double c, double x) {
    double r;
    COEFP0(a, b, c, x, r);
    return r;
}

double gaussp0(double a, double b, double c, double x) {
    double r;
    GAUSSP0(a, b, c, x, r);
    return r;
}

long double reference_coefficient(double a, double b, double c, double x) {
    const long double s0 = static_cast<long double>(b) * b * x;
    const long double z = 4.0L * std::sqrt(static_cast<long double>(a)) * std::sqrt(static_cast<long double>(c)) / s0;
    const long double two_pi = 6.283185307179586476925286766559L;
    return 2.0L * std::sqrt(static_cast<long double>(c)) * std::sqrt(two_pi) * std::exp(-z) *
           boost::math::cyl_bessel_i(1.0L, z) / std::sqrt(s0);
}

TEST(ZeroOrderCoefficient, AgreesWithTheClosedFormWithinTheBesselAccuracy) {
    double worst = 0.0;
    int ulps_apart_max = 0;
    for (double a = 0.05; a < 40.0; a *= 1.37) {
        for (double b = 0.3; b < 5.0; b *= 1.51) {
            for (double x : {0.25, 1.0, 2.0, 7.5}) {
                const double c = 1.7;
                worst = std::max(worst, relative_error(coefp0(a, b, c, x), reference_coefficient(a, b, c, x)));
                worst = std::max(worst, relative_error(gaussp0(a, b, c, x), reference_coefficient(a, b, c, x)));
                ulps_apart_max = std::max<int>(ulps_apart_max, static_cast<int>(ulp_distance(coefp0(a, b, c, x), gaussp0(a, b, c, x))));
            }
        }
    }
    std::printf("zero-order coefficient: max rel err %.3g; COEFP0 and GAUSSP0 at most %d ulps apart\n", worst,
                ulps_apart_max);
    EXPECT_LT(worst, 2.5e-7);
    EXPECT_LE(ulps_apart_max, 4);
}

TEST(ZeroOrderCoefficient, SwitchAtZEqualToTen) {
    // A = 25, B = 1, C = 1, X = 2: Z = (1 (5 4)) / 2 = 10 exactly, the small path.
    double V;
    BESSELMODIFIED(10.0, 1, V);
    const double root2pi = std::sqrt(3.141592653589793 * 2.0);
    EXPECT_EQ(bits_of(coefp0(25.0, 1.0, 1.0, 2.0)), bits_of(((1.0 * (root2pi * V)) * 2.0) / std::sqrt(2.0)));
    EXPECT_EQ(bits_of(gaussp0(25.0, 1.0, 1.0, 2.0)), bits_of((root2pi * ((1.0 * V) * 2.0)) / std::sqrt(2.0)));
    // Nudging X down by one ulp moves Z just above 10: the series path.
    const double x_up = std::nextafter(2.0, 0.0);
    const double z_up = (1.0 * (5.0 * 4.0)) / ((1.0 * 1.0) * x_up);
    ASSERT_GT(z_up, 10.0);
    const double series = ((1.0 * BESSELSCALED(1, z_up)) * 2.0) / std::sqrt(x_up);
    EXPECT_EQ(bits_of(coefp0(25.0, 1.0, 1.0, x_up)), bits_of(series));
    EXPECT_EQ(bits_of(gaussp0(25.0, 1.0, 1.0, x_up)), bits_of(series)) << "the series path is shared";
    EXPECT_LT(std::fabs(series / coefp0(25.0, 1.0, 1.0, 2.0) - 1.0), 1e-7);
}

TEST(ZeroOrderCoefficient, SpecialValues) {
    // (A, B, C, X) and the mathematics 2 sqrt(C) sqrt(2 pi) e^-Z I1(Z) / sqrt(B^2 X)
    // (40 digits, mpmath): the legacy coefficient is within its accuracy of
    // it; a zero is exactly +0 (Z = 0, I1(0) = 0).
    struct row {
        double a, b, c, x, mathematics;
    };
    const row table[] = {
        {1.0, 1.0, 1.0, 1.0, 0.8961238168216647041645531830363172298692},     // Z = 4, the small path
        {25.0, 1.0, 1.0, 2.0, 0.4298650131820136316278688290776644688379},    // Z = 10, the switch
        {0.0, 2.0, 1.0, 1.5, 0.0},                                            // A = 0
        {1.0, 2.0, 0.0, 1.5, 0.0},                                            // C = 0
        {0.0, 2.0, 0.0, 1.5, 0.0},                                            // both: Z = 0 / 6
    };
    for (const row& r : table) {
        for (double value : {coefp0(r.a, r.b, r.c, r.x), gaussp0(r.a, r.b, r.c, r.x)}) {
            if (r.mathematics == 0.0) {
                EXPECT_EQ(bits_of(value), bits_of(0.0)) << r.a << " " << r.c;
            } else {
                EXPECT_NEAR(value / r.mathematics, 1.0, 2.5e-7) << r.a << " " << r.b << " " << r.c << " " << r.x;
            }
        }
    }
    // B and -B: bit-identical.
    for (double b : {0.3, 1.0, 2.7, 1e-3}) {
        EXPECT_EQ(bits_of(coefp0(3.0, b, 2.0, 1.25)), bits_of(coefp0(3.0, -b, 2.0, 1.25)));
        EXPECT_EQ(bits_of(gaussp0(3.0, b, 2.0, 1.25)), bits_of(gaussp0(3.0, -b, 2.0, 1.25)));
    }
    // Large Z (thousands) on the series path: tends to 2 sqrt(C) / sqrt(S0 Z).
    const double a = 4.0e6, b = 1.0, c = 1.0, x = 1.0;  // Z = 8000
    const double limit = 2.0 * std::sqrt(c) / std::sqrt(((b * b) * x) * 8000.0);
    EXPECT_NEAR(coefp0(a, b, c, x) / limit, 1.0, 1e-4);
}

TEST(ZeroOrderCoefficient, OutsideTheDomainFollowsIEEE) {
    struct Case {
        double a, b, c, x;
    };
    const Case nan_cases[] = {
        {1.0, 0.0, 1.0, 1.0},   // B = 0: Z infinite, 0/0
        {1.0, 1.0, 1.0, 0.0},   // X = 0
        {0.0, 0.0, 1.0, 1.0},   // Z = 0/0
        {1.0, 1.0, 1.0, -1.0},  // sqrt(S0 < 0)
        {-1.0, 1.0, 1.0, 1.0},  // sqrt(A < 0)
        {1.0, 1.0, -1.0, 1.0},  // sqrt(C < 0)
        {std::nan(""), 1.0, 1.0, 1.0},
    };
    for (const auto& k : nan_cases) {
        EXPECT_TRUE(std::isnan(coefp0(k.a, k.b, k.c, k.x))) << k.a << " " << k.b << " " << k.c << " " << k.x;
        EXPECT_TRUE(std::isnan(gaussp0(k.a, k.b, k.c, k.x))) << k.a << " " << k.b << " " << k.c << " " << k.x;
    }
    // An infinite B makes S0 infinite and Z zero: 0 / inf = +0.
    EXPECT_EQ(bits_of(coefp0(1.0, inf, 1.0, 1.0)), bits_of(0.0));
    // Overflow of S0 by a huge X, the same.
    EXPECT_EQ(bits_of(coefp0(1.0, 1e200, 1.0, 1e200)), bits_of(0.0));
}

}  // namespace
