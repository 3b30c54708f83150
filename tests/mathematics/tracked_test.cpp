// The evaluator's arithmetic against 256-bit exact values: every
// double-double operation stays within the unit tracked<> charges for it,
// and the scaled Bessel values stay within their bounds of Boost.Math's in
// 50 digits, over random operands and arguments from 1e-300 to 1e6 (both
// sides of the switch to the large-argument expansion); and the
// evaluator gives the same bits from many threads.
#include <gtest/gtest.h>

#include <boost/math/special_functions/bessel.hpp>
#include <boost/multiprecision/cpp_bin_float.hpp>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "math/tracked_bessel.hpp"
#include "math/double_double.hpp"
#include "math/mathematics.hpp"
#include "math/wide.hpp"

namespace {

using namespace quarrix::mathematics;
using exact_real = wide_real;
using dd_units = precision<double_double>;

exact_real exact_of(double_double x) { return exact_real(x.hi) + exact_real(x.lo); }

// A random double-double of magnitude around 2^[-40, 40] and either sign.
double_double random_dd(std::mt19937_64& rng) {
    std::uniform_real_distribution<double> mantissa(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    const double hi = std::ldexp(mantissa(rng), exponent(rng)) * (rng() & 1 ? -1.0 : 1.0);
    const double lo = std::ldexp(mantissa(rng) - 1.5, std::ilogb(hi) - 54);
    return quarrix::error_free::fast_two_sum(hi, lo);
}

struct operation_case {
    const char* name;
    double unit;
    exact_real (*computed)(double_double, double_double, double);
    exact_real (*exact)(double_double, double_double, double);
    double (*scale)(double_double, double_double, double);  // what the unit multiplies
};

const operation_case operations[] = {
    {"sum", dd_units::add_unit, [](double_double x, double_double y, double) { return exact_of(x + y); },
     [](double_double x, double_double y, double) { return exact_of(x) + exact_of(y); },
     [](double_double x, double_double y, double) { return std::fabs(x.hi) + std::fabs(y.hi); }},
    {"product", dd_units::mul_unit, [](double_double x, double_double y, double) { return exact_of(x * y); },
     [](double_double x, double_double y, double) { return exact_of(x) * exact_of(y); },
     [](double_double x, double_double y, double) { return std::fabs(x.hi * y.hi); }},
    {"product by a binary64", dd_units::mul_exact_unit,
     [](double_double x, double_double, double c) { return exact_of(x * c); },
     [](double_double x, double_double, double c) { return exact_of(x) * c; },
     [](double_double x, double_double, double c) { return std::fabs(x.hi * c); }},
    {"quotient by a binary64", dd_units::div_exact_unit,
     [](double_double x, double_double, double c) { return exact_of(x / c); },
     [](double_double x, double_double, double c) { return exact_of(x) / c; },
     [](double_double x, double_double, double c) { return std::fabs(x.hi / c); }},
    {"quotient", dd_units::div_unit, [](double_double x, double_double y, double) { return exact_of(x / y); },
     [](double_double x, double_double y, double) { return exact_of(x) / exact_of(y); },
     [](double_double x, double_double y, double) { return std::fabs(x.hi / y.hi); }},
    {"square root", dd_units::sqrt_unit,
     [](double_double x, double_double, double) { return exact_of(dd_sqrt({std::fabs(x.hi), std::fabs(x.hi) == x.hi ? x.lo : -x.lo})); },
     [](double_double x, double_double, double) { return sqrt(abs(exact_of(x))); },
     [](double_double x, double_double, double) { return std::sqrt(std::fabs(x.hi)); }},
};

TEST(DoubleDouble, EveryOperationStaysWithinTheUnitItIsCharged) {
    std::mt19937_64 rng(20261225);
    std::uniform_int_distribution<int> small(1, 100000);
    for (const operation_case& op : operations) {
        double worst = 0.0;
        for (int i = 0; i < 200000; ++i) {
            const double_double x = random_dd(rng), y = random_dd(rng);
            const double c = static_cast<double>(small(rng));
            const exact_real error = abs(op.computed(x, y, c) - op.exact(x, y, c));
            worst = std::max(worst, static_cast<double>(error) / op.scale(x, y, c));
        }
        std::printf("%-24s worst %.3g u^2, charged %.3g u^2\n", op.name, worst / dd_units::u2, op.unit / dd_units::u2);
        EXPECT_LT(worst, op.unit * (1.0 - 1e-3)) << op.name;
    }
}

using boost_50 = boost::multiprecision::number<boost::multiprecision::cpp_bin_float<50>>;

// sqrt(2 pi) e^-z I_nu(z) in 50 digits by Boost.Math.
boost_50 boost_scaled(int nu, double z) {
    const boost_50 wide_z = z;
    return sqrt(2 * boost::math::constants::pi<boost_50>()) * exp(-wide_z) *
           boost::math::cyl_bessel_i(nu, wide_z);
}

TEST(ScaledBessel, ValuesAreWithinTheirBoundsOfBoostMath) {
    const double arguments[] = {1e-300, 1e-150, 1e-6, 1e-3, 0.1, 1.0, 3.75, 9.9, 10.0, 20.0, 50.0, 400.0, 999.0, 1000.0, 3000.0,
                                1e5, 1e6};
    constexpr int top = 28;
    double worst_ratio = 0.0, worst_bound = 0.0;
    for (double z : arguments) {
        tracked<double_double> values[top + 1];
        ASSERT_TRUE(scaled_bessel_values(exact<double_double>(z), top, values)) << z;
        for (int nu = 0; nu <= top; ++nu) {
            const boost_50 exact = boost_scaled(nu, z);
            const int scale = static_cast<int>(values[nu].exponent);
            const boost_50 error = abs(ldexp(boost_50(values[nu].value.hi) + values[nu].value.lo, scale) - exact);
            const boost_50 bound = ldexp(boost_50(values[nu].error), scale);
            ASSERT_LE(error, bound) << "order " << nu << " at z = " << z;
            if (exact != 0) {
                const double relative_bound = static_cast<double>(bound / exact);
                // Far below what any result needs (1e-14 after cancellations of 1e10).
                EXPECT_LT(relative_bound, 1e-24) << "order " << nu << " at z = " << z;
                worst_bound = std::max(worst_bound, relative_bound);
                worst_ratio = std::max(worst_ratio, static_cast<double>(error / bound));
            }
        }
    }
    std::printf("scaled Bessel values: relative bounds up to %.3g; the error reaches at most %.3g of its bound\n",
                worst_bound, worst_ratio);
}

TEST(ScaledBessel, ArgumentsOutOfReachGiveInfiniteBounds) {
    tracked<double_double> values[3];
    for (double z : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        EXPECT_FALSE(scaled_bessel_values(exact<double_double>(z), 2, values)) << z;
        EXPECT_TRUE(std::isinf(values[0].error)) << z;
    }
}

// The evaluator keeps no state: calls from many threads at once give the
// bits of the same calls made one after another (the tsan leg runs this).
TEST(Evaluator, ThreadsGiveTheBitsOfSerialCalls) {
    constexpr int calls = 24;
    double A[calls][3], B[calls][3], C[calls][3];
    quarrix::mathematics::result serial[calls], parallel[calls];
    for (int i = 0; i < calls; ++i) {
        for (int k = 0; k < 3; ++k) {
            A[i][k] = 0.3 + 0.7 * i + 0.1 * k;
            B[i][k] = 0.6 + 0.05 * k;
            C[i][k] = 0.5 + 0.02 * i;
        }
        serial[i] = quarrix::mathematics::evaluate_dll_rout(3, A[i], B[i], C[i], 1.5, 1.0, i % 21, 1, 2);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = t; i < calls; i += 6) {
                parallel[i] = quarrix::mathematics::evaluate_dll_rout(3, A[i], B[i], C[i], 1.5, 1.0, i % 21, 1, 2);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int i = 0; i < calls; ++i) {
        EXPECT_EQ(std::memcmp(&serial[i], &parallel[i], sizeof serial[i]), 0) << "call " << i;
    }
}

}  // namespace
