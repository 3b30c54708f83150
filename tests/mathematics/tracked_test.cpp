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
#include <string>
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

// The exact value and bound of a tracked value, in 256 bits (whose
// exponent range holds every tracked magnitude here).
exact_real exact_of(const tracked<double_double>& x) {
    return ldexp(exact_of(x.value), static_cast<int>(x.exponent));
}
exact_real bound_of(const tracked<double_double>& x) {
    return ldexp(exact_real(x.error), static_cast<int>(x.exponent));
}

// Magnitude classes across binary64's whole range: the smallest
// subnormal, subnormals, the edge of the normal range, tiny, ordinary,
// huge and the largest finite values.
const double magnitude_classes[] = {0x1p-1074, 0x1.8p-1070,  3.3e-320,  0x1.fffffffffffffp-1023, 0x1p-1022,
                                    8.3767887e-317, 1e-300, 0x1.5p-969, 1.0 / 3.0, 1.7, 1e8, 1e300,
                                    0x1.fffffffffffffp+1023};

// Every operation of the running analysis on exact operands of every
// pair of magnitude classes, and chains that leave binary64's range on the
// way (101 tiny factors, their quotient, sums of such products): the
// returned bound is at least the true error, against 256-bit values.
TEST(Tracked, BoundsHoldOverTheWholeBinary64Range) {
    using T = tracked<double_double>;
    int checked = 0;
    auto check = [&](const T& computed, const exact_real& exact, const char* what, double a, double b) {
        const exact_real error = abs(exact_of(computed) - exact);
        EXPECT_LE(error, bound_of(computed)) << what << " of " << a << " and " << b;
        // A relative bound far below anything the evaluator needs.
        if (exact != 0) {
            EXPECT_LT(static_cast<double>(bound_of(computed) / abs(exact)), 1e-28) << what << " of " << a << ", " << b;
        }
        ++checked;
    };
    for (double a : magnitude_classes) {
        for (double b : magnitude_classes) {
            for (double sign : {1.0, -1.0}) {
                const T x = exact<double_double>(a), y = exact<double_double>(sign * b);
                const exact_real ea(a), eb(sign * b);
                check(x + y, ea + eb, "sum", a, sign * b);
                check(x * y, ea * eb, "product", a, sign * b);
                check(x / y, ea / eb, "quotient", a, sign * b);
                check(sqrt(x) * y, sqrt(ea) * eb, "root times", a, sign * b);
                check((sqrt(x) + y) * (x * y), (sqrt(ea) + eb) * (ea * eb), "chain", a, sign * b);
                check(relative_error(x * y) >= 0.0 ? x * 3.0 - y / 7.0 : x, ea * 3 - eb / 7, "scaled", a, sign * b);
            }
        }
        // 101 factors of this magnitude times 0.75, then back.
        T product = exact<double_double>(1.0);
        exact_real exact_product = 1;
        for (int i = 0; i < 101; ++i) {
            product = product * exact<double_double>(a * 0.75);
            exact_product *= exact_real(a * 0.75);
        }
        check(product, exact_product, "product of 101", a, 0.75);
        const T back = product / exact<double_double>(a);
        check(back, exact_product / a, "quotient of 101", a, a);
        check(back + product, exact_product / a + exact_product, "sum of far magnitudes", a, a);
    }
    std::printf("tracked operations over the whole range: %d checked\n", checked);
}

// The binary64 of a tracked value is the correctly rounded one, subnormal
// results and ties included, and the rounding is decided only when every
// number within the bound rounds alike.
TEST(Tracked, RoundingToBinary64IsCorrectEverywhere) {
    struct row {
        double hi, lo;
        std::int64_t exponent;
    };
    // Values on, just off and between grid points of the subnormal range,
    // the normal range's edge and the overflow threshold.
    const row table[] = {
        {1.5, 0.0, -1074},   {1.5, 0x1p-60, -1074}, {1.5, -0x1p-60, -1074}, {1.0, 0.0, -1075},
        {1.0, 0x1p-80, -1075}, {1.0, -0x1p-80, -1075}, {1.25, 0.0, -1073},  {1.75, 0.0, -1073},
        {1.0, -0x1p-54, -1022}, {1.0, -0x1p-53, -1022}, {1.9999999999999998, 0x1p-53, 1023},
        {1.9999999999999998, 0x1p-54, 1023}, {1.0, 0x1p-53, 0}, {1.0, 0x1p-53 + 0x1p-100, 0},
        {1.0000000000000002, 0x1p-53, 0}, {1.0, 0.0, -1100}, {1.3, 1e-20, 700},
    };
    for (const row& r : table) {
        const tracked<double_double> x{quarrix::error_free::two_sum(r.hi, r.lo), 0.0, r.exponent};
        const exact_real exact = exact_of(x);
        const double rounded = nearest_binary64(x);
        // From the largest finite value plus half its unit on, the rounding
        // overflows.
        const exact_real overflow = exact_real(std::numeric_limits<double>::max()) + ldexp(exact_real(1), 970);
        if (exact >= overflow) {
            EXPECT_TRUE(std::isinf(rounded)) << r.hi << " 2^" << r.exponent;
            continue;
        }
        // The correctly rounded binary64 by the 256-bit type's own conversion
        // checked against both neighbours: no other is nearer, and a tie
        // goes to the even one.
        const exact_real distance = abs(exact_real(rounded) - exact);
        for (double neighbour : {std::nextafter(rounded, -INFINITY), std::nextafter(rounded, INFINITY)}) {
            if (!std::isfinite(neighbour)) {
                continue;
            }
            const exact_real other = abs(exact_real(neighbour) - exact);
            EXPECT_LE(distance, other) << r.hi << " " << r.lo << " 2^" << r.exponent;
            if (distance == other) {
                std::uint64_t bits;
                std::memcpy(&bits, &rounded, sizeof bits);
                EXPECT_EQ(bits & 1, 0u) << "tie at " << r.hi << " 2^" << r.exponent;
            }
        }
        EXPECT_TRUE(rounding_is_decided(x));
        // An error bound reaching past the nearest rounding boundary leaves it open.
        tracked<double_double> wide = x;
        wide.error = std::ldexp(1.0, -40);
        EXPECT_FALSE(rounding_is_decided(wide) && r.exponent > -1074 && r.exponent < 1000 && r.lo != 0.0)
            << r.hi << " 2^" << r.exponent;
    }
}

// 256-bit values a hair (2^-80 and 2^-200 units in the last place) above
// and below a rounding midpoint, and as near a binary64, for both parities
// of the nearer binary64, in the normal and subnormal ranges, at a binade's
// edge and at the overflow threshold: the rounding goes to the side the
// value lies on (a tail rounded to nearest would turn the near-midpoints
// into ties), and a bound smaller than the distance decides it, one larger
// leaves it open.
TEST(Tracked, WideValuesNearAMidpointRoundToTheirSide) {
    using wide_units = precision<wide_real>;
    struct base {
        const char* name;
        double lower;            // the binary64 below the midpoint
        std::int64_t exponent;   // the window's scale: the value is (lower + step / 2 + offset) 2^-exponent ...
        double step;             // the spacing of binary64 above LOWER
    };
    const double largest = std::numeric_limits<double>::max();
    const base bases[] = {
        {"1, even below", 1.0, 0, 0x1p-52},
        {"1 + ulp, odd below", 1.0 + 0x1p-52, 0, 0x1p-52},
        {"a mantissa, even below", 0x1.1b4e21af491c4p+1, 0, 0x1p-51},
        {"a mantissa, odd below", 0x1.1b4e21af491c5p+1, 0, 0x1p-51},
        {"below 2, odd", 2.0 - 0x1p-52, 0, 0x1p-52},
        {"small normal, even", 0x1p-1000, 900, 0x1p-1052},
        {"subnormal, even", 0x1p-1072, 1070, 0x1p-1074},
        {"subnormal, odd", 0x3p-1074, 1070, 0x1p-1074},
        {"largest finite, odd", largest, -1000, 0x1p971},
        {"below largest, even", std::nextafter(largest, 0.0), -1000, 0x1p971},
    };
    const double offsets[] = {0x1p-80, 0x1p-200};  // in units of STEP
    for (const base& b : bases) {
        const double upper = b.lower + b.step;  // an infinity past the largest finite
        for (double sign : {1.0, -1.0}) {
            for (double offset : offsets) {
                for (int side : {1, -1}) {
                    // At the midpoint plus or minus OFFSET steps, and at LOWER itself plus or minus.
                    for (bool at_midpoint : {true, false}) {
                        const exact_real point = at_midpoint ? exact_real(b.lower) + exact_real(b.step) / 2
                                                             : exact_real(b.lower);
                        const exact_real value = point + side * offset * exact_real(b.step);
                        const double expected =
                            sign * (at_midpoint && side > 0 ? upper : b.lower);
                        tracked<wide_real> x{sign * ldexp(value, static_cast<int>(b.exponent)), 0.0, -b.exponent};
                        const std::string where = std::string(b.name) + (sign < 0 ? ", negative" : "") +
                                                  (at_midpoint ? ", midpoint " : ", binary64 ") +
                                                  (side > 0 ? "+ " : "- ") + std::to_string(std::log2(offset));
                        EXPECT_EQ(nearest_binary64(x), expected) << where;
                        // Bounds below and above the distance, in the window's units.
                        const double distance = static_cast<double>(ldexp(offset * exact_real(b.step),
                                                                          static_cast<int>(b.exponent)));
                        const double m = static_cast<double>(abs(x.value));
                        x.error = std::max(distance / 64.0 - 16.0 * wide_units::add_unit * m, 0.0);
                        if (x.error > 0.0) {
                            EXPECT_TRUE(rounding_is_decided(x)) << where;
                        }
                        x.error = distance * 2.0;
                        if (at_midpoint) {
                            EXPECT_FALSE(rounding_is_decided(x)) << where;
                        }
                    }
                }
            }
        }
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
    // Field by field: the struct has padding, whose bytes are no result's.
    const auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int i = 0; i < calls; ++i) {
        EXPECT_TRUE(same(serial[i].value, parallel[i].value) && same(serial[i].bound, parallel[i].bound) &&
                    same(serial[i].absolute_bound, parallel[i].absolute_bound) && serial[i].bits == parallel[i].bits &&
                    serial[i].correctly_rounded == parallel[i].correctly_rounded)
            << "call " << i;
    }
}

}  // namespace
