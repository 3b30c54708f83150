// Exact values and behaviours of the Bessel functions: constants, symmetries,
// switch points, start indexes, the diagnostic line and the IEEE paths.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/bessel/bessel.hpp"
#include "core/bessel/bessel_scalar.hpp"
#include "core/bessel/bessel_tables.hpp"
#include "core/numbers/sqrt.hpp"
#include "support/test_support.hpp"

namespace {

using namespace quarrix;
using quarrix::test::bits_of;
using quarrix::test::capture_stdout;
using quarrix::test::hex;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The handbook's coefficients as binary32 values widened to binary64.
template <std::size_t Count>
void expect_table(const float (&held)[Count], const std::vector<double>& widened) {
    ASSERT_EQ(Count, widened.size());
    for (std::size_t k = 0; k < Count; ++k) {
        EXPECT_EQ(static_cast<double>(held[k]), widened[k]) << "c_" << k;
    }
}

TEST(BesselConstants, CoefficientsAreTheWidenedBinary32Values) {
    expect_table(i0_small, {1.0, 3.515622854232788, 3.089942455291748, 1.2067492008209229,
                            0.26597321033477783, 0.03607679903507233, 0.00458130007609725});
    expect_table(i0_large, {0.3989422917366028, 0.013285920023918152, 0.002253189915791154,
                            -0.0015756499487906694, 0.009162809699773788, -0.02057706005871296,
                            0.02635537087917328, -0.016476329416036606, 0.003923770040273666});
    expect_table(i1_small, {0.5, 0.8789059519767761, 0.5149886608123779, 0.1508493423461914,
                            0.02658732980489731, 0.003015320049598813, 0.00032411000574938953});
    expect_table(i1_large, {0.3989422917366028, -0.039880238473415375, -0.003620180068537593,
                            0.0016380100278183818, -0.010315549559891224, 0.02282967045903206,
                            -0.02895312011241913, 0.01787653937935829, -0.004200589843094349});
}

// The binary64 constant sqrt(2 pi) is the square root the steps take.
TEST(BesselConstants, RootTwoPiIsTheSquareRootOfTwoPi) {
    EXPECT_EQ(bits_of(quarrix::generic::root_two_pi_binary64),
              bits_of(quarrix::sqrt_binary64(quarrix::generic::pi * 2.0)));
}

TEST(BesselExact, ValuesAtZero) {
    EXPECT_EQ(bits_of(BESSI0(0.0)), bits_of(1.0));
    EXPECT_EQ(bits_of(BESSI0(-0.0)), bits_of(1.0));
    EXPECT_EQ(bits_of(BESSI1(0.0)), bits_of(0.0));
    EXPECT_EQ(bits_of(BESSI1(-0.0)), bits_of(0.0)) << "-0.0 is not negative: +0.0";
    for (int n : {2, 3, 10, 40, 99}) {
        std::string out = capture_stdout([&] {
            EXPECT_EQ(bits_of(BESSI(n, 0.0)), bits_of(0.0)) << n;
            EXPECT_EQ(bits_of(BESSI(n, -0.0)), bits_of(0.0)) << n;
        });
        EXPECT_EQ(out, "") << n;
    }
}

TEST(BesselExact, SymmetriesHoldBitForBit) {
    for (double x = 1e-3; x < 750.0; x = x * 1.0137 + 1e-4) {
        EXPECT_EQ(bits_of(BESSI0(-x)), bits_of(BESSI0(x))) << x;
        EXPECT_EQ(bits_of(BESSI1(-x)), bits_of(-BESSI1(x))) << x;
        for (int n : {2, 3, 4, 7}) {
            const double expected = (n % 2 != 0) ? -BESSI(n, x) : BESSI(n, x);
            EXPECT_EQ(bits_of(BESSI(n, -x)), bits_of(expected)) << n << " " << x;
        }
    }
    EXPECT_EQ(bits_of(BESSI(3, -2.0)), bits_of(-BESSI(3, 2.0)));
    EXPECT_EQ(bits_of(BESSI(2, -2.0)), bits_of(BESSI(2, 2.0)));
}

TEST(BesselExact, StartIndexDependsOnTheOrderOnly) {
    EXPECT_EQ(bessi_start_index(2), 20);   // sqrt(80) = 8.94
    EXPECT_EQ(bessi_start_index(10), 60);  // sqrt(400) = 20 exactly
    EXPECT_EQ(bessi_start_index(20), 96);  // sqrt(800) = 28.28
    EXPECT_EQ(bessi_start_index(1), 14);
    EXPECT_EQ(bessi_start_index(0), 0);
}

// At 3.75 itself the large-argument forms apply; the two forms disagree
// across the seam by about 5e-8 (I0) and 3.4e-8 (I1) relative.
TEST(BesselExact, SeamAtThreePointSevenFive) {
    const double below = std::nextafter(3.75, 0.0);
    const double jump0 = std::fabs(BESSI0(3.75) / BESSI0(below) - 1.0);
    const double jump1 = std::fabs(BESSI1(3.75) / BESSI1(below) - 1.0);
    std::printf("seam at 3.75: I0 forms differ by %.3g, I1 forms by %.3g relative\n", jump0, jump1);
    EXPECT_NEAR(jump0, 5e-8, 1e-8);
    EXPECT_NEAR(jump1, 3.4e-8, 1e-8);
    // The small form evaluated at 3.75 would differ from the large form by
    // the same jump; the value at 3.75 is the large form's.
    EXPECT_GT(std::fabs(BESSI0(3.75) - BESSI0(below)), 1e-7);
}

TEST(BesselExact, BinaryThirtyTwoNormalisationOverflowsAboveNinetyTwo) {
    EXPECT_TRUE(std::isfinite(BESSI(2, 91.0)));
    EXPECT_EQ(BESSI(2, 92.0), inf);
    EXPECT_EQ(BESSI(3, -92.0), -inf);
    EXPECT_TRUE(std::isfinite(BESSI0(92.0)));
    EXPECT_EQ(BESSI0(711.0), inf);
    EXPECT_EQ(BESSI1(-711.0), -inf);
}

TEST(BesselExact, ScaledValueUsesTheSignedExponential) {
    double V;
    BESSELMODIFIED(-2.0, 0, V);
    EXPECT_NEAR(V, BESSI0(2.0) * std::exp(2.0), 1e-14 * V);
    EXPECT_NEAR(V, 16.8, 0.1);
    BESSELMODIFIED(2.0, 0, V);
    EXPECT_EQ(bits_of(V), bits_of(BESSI0(2.0) / std::exp(2.0)));
    BESSELMODIFIED(2.5, 1, V);
    EXPECT_EQ(bits_of(V), bits_of(BESSI1(2.5) / std::exp(2.5)));
    BESSELMODIFIED(2.5, 7, V);
    EXPECT_EQ(bits_of(V), bits_of(BESSI(7, 2.5) / std::exp(2.5)));
}

// Above the seam the scaled value shares one exponential between I_0 or
// I_1 and the quotient: the bits of the two calls written out, over the
// whole range where I_0 and I_1 are finite and around the seam.
TEST(BesselExact, SharedExponentialGivesTheBitsOfTheTwoCalls) {
    std::vector<double> arguments = {3.75, std::nextafter(3.75, 0.0), std::nextafter(3.75, 10.0), 10.0, 709.0, 709.78,
                                     713.0, inf, NaN};
    for (int i = 0; i < 200000; ++i) {
        arguments.push_back(3.75 * std::pow(190.0, i / 200000.0));  // 3.75 .. 712, log-spaced
    }
    for (const double x : arguments) {
        for (const int order : {0, 1}) {
            double V;
            BESSELMODIFIED(x, order, V);
            const double written_out =
                (order == 0 ? BESSI0(x) : BESSI1(x)) / quarrix::real_ops<double>::exp(x);
            ASSERT_EQ(bits_of(V), bits_of(written_out)) << "x = " << x << ", order " << order;
        }
    }
}

struct NonFiniteCase {
    const char* what;
    double (*evaluate)(double);
    double argument;
    double expected;  // NaN stands for any NaN
};

TEST(BesselExact, NonFiniteArguments) {
    const NonFiniteCase cases[] = {
        {"I0(NaN)", [](double x) { return BESSI0(x); }, NaN, NaN},
        {"I1(NaN)", [](double x) { return BESSI1(x); }, NaN, NaN},
        {"I2(NaN)", [](double x) { return BESSI(2, x); }, NaN, NaN},
        {"I0(+inf)", [](double x) { return BESSI0(x); }, inf, NaN},
        {"I1(-inf)", [](double x) { return BESSI1(x); }, -inf, NaN},
        {"I5(+inf)", [](double x) { return BESSI(5, x); }, inf, NaN},
        {"scaled0(NaN)", [](double x) { return BESSELSCALED(0, x); }, NaN, NaN},
        {"scaled3(+inf)", [](double x) { return BESSELSCALED(3, x); }, inf, 0.0},
        {"modified0(+inf)", [](double x) { double v; BESSELMODIFIED(x, 0, v); return v; }, inf, NaN},
        {"modified2(800)", [](double x) { double v; BESSELMODIFIED(x, 2, v); return v; }, 800.0, NaN},
        {"modified2(100)", [](double x) { double v; BESSELMODIFIED(x, 2, v); return v; }, 100.0, inf},
    };
    for (const auto& c : cases) {
        const double value = c.evaluate(c.argument);
        if (std::isnan(c.expected)) {
            EXPECT_TRUE(std::isnan(value)) << c.what << " gave " << value;
        } else {
            EXPECT_EQ(bits_of(value), bits_of(c.expected)) << c.what << " gave " << value;
        }
    }
}

TEST(BesselDiagnostic, OrderBelowTwoWritesTheLineAndCarriesOn) {
    double value1 = 0.0;
    const std::string out1 = capture_stdout([&] { value1 = BESSI(1, 2.0); });
    EXPECT_EQ(out1, " index n less than 2 in bessi\n");
    // The recurrence value of order 1: close to I1 but not BESSI1's bits.
    EXPECT_NEAR(value1, BESSI1(2.0), 1e-6 * value1);
    EXPECT_NE(bits_of(value1), bits_of(BESSI1(2.0)));

    double value0 = 1.0;
    const std::string out0 = capture_stdout([&] { value0 = BESSI(0, 3.0); });
    EXPECT_EQ(out0, " index n less than 2 in bessi\n");
    EXPECT_EQ(bits_of(value0), bits_of(0.0)) << "order 0 runs no recurrence step";

    // Written before the zero test, once per call.
    const std::string twice = capture_stdout([&] {
        BESSI(0, 0.0);
        BESSI(1, -0.0);
    });
    EXPECT_EQ(twice, " index n less than 2 in bessi\n index n less than 2 in bessi\n");

    // A negative order has no start index: the line, then no value.
    double negative = 0.0;
    const std::string outn = capture_stdout([&] { negative = BESSI(-3, 2.0); });
    EXPECT_EQ(outn, " index n less than 2 in bessi\n");
    EXPECT_TRUE(std::isnan(negative));
}

TEST(BesselDiagnostic, NoPathOfTheScaledFunctionsWritesIt) {
    const std::string out = capture_stdout([] {
        for (int n = 0; n <= 99; ++n) {
            for (double x : {-5.0, -0.0, 0.0, 1e-30, 0.5, 3.75, 9.0, 10.0, 10.5, 200.0, 800.0, inf, NaN}) {
                double v;
                BESSELMODIFIED(x, n, v);
                (void)BESSELSCALED(n, x);
            }
        }
    });
    EXPECT_EQ(out, "");
}

// Z = 10 takes BESSELMODIFIED, the next binary64 value the series; for
// orders up to 5 the two paths meet to about 1e-7 relative.
TEST(BesselScaled, SwitchIsStrictlyAboveTen) {
    const double above = std::nextafter(10.0, inf);
    for (int n = 0; n <= 5; ++n) {
        double V;
        BESSELMODIFIED(10.0, n, V);
        EXPECT_EQ(bits_of(BESSELSCALED(n, 10.0)), bits_of(std::sqrt(3.141592653589793 * 2.0) * V)) << n;
        const double jump = std::fabs(BESSELSCALED(n, above) / BESSELSCALED(n, 10.0) - 1.0);
        EXPECT_LT(jump, 2e-7) << n;
    }
    // Order 1, above 10: the series with mu = 4, rebuilt term by term.
    const double z = 12.5;
    double sum = 0.0;
    for (int k = 1; k <= 12; ++k) {
        double term = 1.0;
        for (int j = 0; j < k; ++j) {
            const double f = j * 2.0 + 1.0;
            term = ((4.0 - f * f) * term) / ((j + 1) * (z * 8.0));
        }
        sum = ((k % 2 != 0) ? -term : term) + sum;
    }
    EXPECT_EQ(bits_of(BESSELSCALED(1, z)), bits_of((sum + 1.0) * (1.0 / std::sqrt(z))));
}

}  // namespace
