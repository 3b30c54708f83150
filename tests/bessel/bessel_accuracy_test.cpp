// Accuracy of the Bessel functions against Boost.Math's cyl_bessel_i in
// long double, an independent reference, over dense sweeps.  Each test
// prints the maxima it measured.
#include <gtest/gtest.h>

#include <boost/math/special_functions/bessel.hpp>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include "core/bessel/bessel.hpp"
#include "core/bessel/bessel_tables.hpp"
#include "support/test_support.hpp"

namespace {

using namespace quarrix;
using quarrix::test::bits_of;
using quarrix::test::relative_error;

long double reference_i(int order, double x) {
    return boost::math::cyl_bessel_i(static_cast<long double>(order), static_cast<long double>(x));
}

// sqrt(2 pi) e^-x I_n(x) in long double.
long double reference_scaled(int order, double x) {
    const long double two_pi = 6.283185307179586476925286766559L;
    return std::sqrt(two_pi) * std::exp(-static_cast<long double>(x)) * reference_i(order, x);
}

TEST(BesselAccuracy, ZeroAndFirstOrderOnZeroToForty) {
    double worst0 = 0.0;
    double worst1 = 0.0;
    for (int i = 1; i <= 400000; ++i) {
        const double x = 40.0 * i / 400000.0;
        worst0 = std::max(worst0, relative_error(BESSI0(x), reference_i(0, x)));
        worst1 = std::max(worst1, relative_error(BESSI1(x), reference_i(1, x)));
    }
    std::printf("BESSI0 on (0, 40]: max rel err %.3g; BESSI1: %.3g\n", worst0, worst1);
    EXPECT_LT(worst0, bessel_accuracy::zero_and_first_order);
    EXPECT_LT(worst1, bessel_accuracy::zero_and_first_order);
}

TEST(BesselAccuracy, HigherOrdersOnZeroToTen) {
    double worst_all = 0.0;
    for (int n = 2; n <= 39; ++n) {
        double worst = 0.0;
        // Log-spaced from 1e-30 (where orders up to 20 still have normal
        // values) and linear on (0, 10].
        for (int i = 0; i <= 4000; ++i) {
            const double x = std::pow(10.0, -30.0 + 31.0 * i / 4000.0);
            if (x > 10.0) {
                break;
            }
            const long double ref = reference_i(n, x);
            if (ref > DBL_MIN) {
                worst = std::max(worst, relative_error(BESSI(n, x), ref));
            }
        }
        for (int i = 1; i <= 4000; ++i) {
            const double x = 10.0 * i / 4000.0;
            worst = std::max(worst, relative_error(BESSI(n, x), reference_i(n, x)));
        }
        worst_all = std::max(worst_all, worst);
        EXPECT_LT(worst, bessel_accuracy::higher_orders) << "order " << n;
    }
    std::printf("BESSI orders 2..39 on (0, 10]: max rel err %.3g\n", worst_all);
}

TEST(BesselAccuracy, ErrorGrowsForLargeArgumentsAsTheStartIndexIsFixed) {
    const double at50 = relative_error(BESSI(2, 50.0), reference_i(2, 50.0));
    const double at90 = relative_error(BESSI(2, 90.0), reference_i(2, 90.0));
    std::printf("BESSI order 2: rel err %.3g at 50, %.3g at 90\n", at50, at90);
    EXPECT_NEAR(at50, 1.4e-5, 0.3e-5);
    EXPECT_NEAR(at90, 3.4e-4, 0.6e-4);
}

// The asymptotic series just above 10 is good for low orders only, and
// worse than useless from order 12 on; it is used for every order all the same.
TEST(BesselAccuracy, AsymptoticSeriesJustAboveTenByOrder) {
    const double above = std::nextafter(10.0, 11.0);
    struct Expectation {
        int order;
        double about;
    };
    const Expectation table[] = {{6, 5e-7}, {10, 2e-3}, {11, 5e-2}};
    for (int n = 0; n <= 5; ++n) {
        EXPECT_LT(relative_error(BESSELSCALED(n, above), reference_scaled(n, above)), 1.5e-7) << n;
    }
    for (const auto& e : table) {
        const double err = relative_error(BESSELSCALED(e.order, above), reference_scaled(e.order, above));
        std::printf("BESSELSCALED order %d just above 10: rel err %.3g\n", e.order, err);
        EXPECT_GT(err, e.about / 3) << e.order;
        EXPECT_LT(err, e.about * 3) << e.order;
    }
    for (int n = 12; n <= 20; ++n) {
        EXPECT_GT(relative_error(BESSELSCALED(n, above), reference_scaled(n, above)), 1.0) << n;
    }
}

// Below some argument the recurrence's one rescaling per step cannot keep
// up with growth by 2j/|x|: the stated steps overflow to NaN or underflow to
// 0 there, and BESSI takes the ascending series instead.  The boundary is
// found here by bisection on the recurrence itself; on both sides BESSI is
// accurate, and above it BESSI keeps the recurrence's bits.
double last_broken_argument(int order) {
    auto broken = [order](double x) {
        const double r = bessi_recurrence(order, x);
        return !(r > 0.0) || !std::isfinite(r) || r < DBL_MIN;
    };
    double lo = 1e-300;  // broken
    double hi = 1.0;     // sound
    while (std::nextafter(lo, hi) != hi) {
        const double mid = std::sqrt(lo) * std::sqrt(hi);
        const double probe = (mid > lo && mid < hi) ? mid : std::nextafter(lo, hi);
        (broken(probe) ? lo : hi) = probe;
    }
    return lo;
}

TEST(BesselRepair, AscendingSeriesBelowTheRecurrenceBreakdown) {
    struct Expectation {
        int order;
        double about;  // where the stated steps break down
    };
    const Expectation table[] = {{2, 2e-24}, {3, 7e-21}, {5, 4e-17}, {10, 5e-14}, {20, 6e-12}, {26, 2.4e-11}};
    for (const auto& e : table) {
        const double edge = last_broken_argument(e.order);
        const double sound = std::nextafter(edge, 1.0);
        std::printf("BESSI order %d: stated steps break down at x <= %.6g\n", e.order, edge);
        EXPECT_GT(edge, e.about / 2) << e.order;
        EXPECT_LT(edge, e.about * 2) << e.order;
        // Below: the stated steps give NaN or zero, BESSI the series value.
        for (double x : {edge, edge / 3.0, edge * 1e-3}) {
            const long double ref = reference_i(e.order, x);
            if (ref < DBL_MIN) {
                continue;
            }
            EXPECT_EQ(bits_of(BESSI(e.order, x)), bits_of(bessi_ascending(e.order, x))) << e.order;
            EXPECT_LT(relative_error(BESSI(e.order, x), ref), 4e-15) << e.order << " " << x;
            EXPECT_EQ(bits_of(BESSI(e.order, -x)), bits_of(e.order % 2 ? -BESSI(e.order, x) : BESSI(e.order, x)));
        }
        // Above: the stated steps' own bits, within their accuracy.
        for (double x : {sound, sound * 1.5, sound * 1e3}) {
            EXPECT_EQ(bits_of(BESSI(e.order, x)), bits_of(bessi_recurrence(e.order, x))) << e.order;
            EXPECT_LT(relative_error(BESSI(e.order, x), reference_i(e.order, x)), bessel_accuracy::higher_orders)
                << e.order;
        }
    }
}

TEST(BesselRepair, HighOrdersGiveZeroNotNaNWhereTheValueUnderflows) {
    // I_40(1e-11) is far below the binary64 range: the stated steps give NaN.
    EXPECT_TRUE(std::isnan(bessi_recurrence(40, 1e-11)));
    EXPECT_EQ(bits_of(BESSI(40, 1e-11)), bits_of(0.0));
    double v;
    BESSELMODIFIED(1e-11, 40, v);
    EXPECT_EQ(v, 0.0);
}

}  // namespace
