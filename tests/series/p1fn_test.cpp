// The series coefficient P1FN: the orders it asks FN for, its integer
// structure checked in exact arithmetic, and its closed form in long double.
#include <gtest/gtest.h>

#include <boost/multiprecision/cpp_int.hpp>
#include <cmath>
#include <set>
#include <vector>

#include "core/coefficients/coefficients.hpp"
#include "core/series/p1fn.hpp"
#include "support/test_support.hpp"

namespace {

using namespace quarrix;
using boost::multiprecision::cpp_int;
using quarrix::test::bits_of;

struct Component {
    double A, B, C, X;
};

// An FN source that records every order P1FN asks for.
struct RecordingFn {
    Component k;
    std::vector<std::int32_t> orders;
    // The order is noted before FN runs, so an order FN refuses is recorded too, and FN's own flag
    // goes back to the caller unchanged.
    bool operator()(std::int32_t nn, double& fnv) {
        orders.push_back(nn);
        return FN(nn, k.A, k.B, k.C, k.X, fnv);
    }
};

// Runs p1fn_with on a recording source and returns the orders in the sequence they were requested,
// repeats included. A and X are not passed to p1fn_with; they reach the result only through the
// source's calls to FN.
std::vector<std::int32_t> orders_asked(std::int32_t j, const Component& k, double* res = nullptr) {
    RecordingFn source{k, {}};
    double r = 0.0;
    EXPECT_TRUE(p1fn_with(j, k.B, k.C, source, r));
    if (res != nullptr) {
        *res = r;
    }
    return source.orders;
}

const Component sample{1.3, 0.9, 1.1, 0.7};

TEST(SeriesCoefficient, OrdersAskedOfFN) {
    EXPECT_EQ(orders_asked(0, sample), (std::vector<std::int32_t>{1}));
    // The whole sequence is compared, so reordering the loops fails here. It follows from the
    // order J+MM+R-P2-P4+1 in closed_form: R = 0 gives 2; R = 1 gives 2, 3 (P2 = 0, P4 = 1), then
    // 2, 3 (P4 = 2), then 1, 2 (P2 = 1), then 1 (P2 = 2).
    EXPECT_EQ(orders_asked(1, sample), (std::vector<std::int32_t>{2, 2, 3, 2, 3, 1, 2, 1}));
    EXPECT_EQ(orders_asked(2, sample).size(), 30u);
    for (std::int32_t j = 0; j <= 20; ++j) {
        const auto orders = orders_asked(j, sample);
        std::set<std::int32_t> distinct(orders.begin(), orders.end());
        std::set<std::int32_t> expected;
        // The largest order, 2J+1, comes from R = J, P2 = 0 and MM = P4. At J = 20 that is 41,
        // well inside the orders FN accepts.
        for (std::int32_t nn = 1; nn <= 2 * j + 1; ++nn) {
            expected.insert(nn);
        }
        EXPECT_EQ(distinct, expected) << "J = " << j;
        if (j == 20) {
            std::printf("P1FN(J = 20) asks FN %zu times for %zu distinct orders\n", orders.size(), distinct.size());
        }
    }
    // A negative J leaves the outer sum empty: FN is not asked, yet the call still reports
    // success, which orders_asked checks.
    EXPECT_TRUE(orders_asked(-1, sample).empty());
    EXPECT_TRUE(orders_asked(-20, sample).empty());
}

TEST(SeriesCoefficient, OncePerOrderGivesTheSameBitsAsEveryCall) {
    for (std::int32_t j = 0; j <= 8; ++j) {
        // Left unset here; orders_asked writes it through the pointer, with FN evaluated afresh
        // for each request.
        double every_call;
        (void)orders_asked(j, sample, &every_call);
        double once;
        ASSERT_TRUE(P1FN(j, sample.A, sample.B, sample.C, sample.X, once));
        EXPECT_EQ(bits_of(once), bits_of(every_call)) << j;
    }
}

TEST(SeriesCoefficient, OrderZeroAndNegativeOrders) {
    double fnv;
    ASSERT_TRUE(FN(1, sample.A, sample.B, sample.C, sample.X, fnv));
    double res;
    ASSERT_TRUE(P1FN(0, sample.A, sample.B, sample.C, sample.X, res));
    // At J = 0 one term remains, with its sums equal to 1. The grouping of the product matters
    // because bits are compared: B * (FN * sqrt(C)) could round differently.
    EXPECT_EQ(bits_of(res), bits_of((sample.B * fnv) * std::sqrt(sample.C)));
    for (std::int32_t j : {-1, -5}) {
        ASSERT_TRUE(P1FN(j, sample.A, sample.B, sample.C, sample.X, res));
        EXPECT_EQ(res, 0.0) << j;
    }
}

// binom(1/2, 2) h(1) + (first correction of the I1 series) h(0):
// -1/16 - 3/16 for every B and C, since APROD (2C/B^2) = -3/16.
TEST(SeriesCoefficient, FirstAsymptoticTermIsMinusThreeSixteenths) {
    for (double b : {0.3, 1.0, 1.7, 6.0}) {
        for (double c : {0.2, 1.0, 3.3}) {
            const series_terms::component comp{b, c, b * b, std::sqrt(c)};
            const double asum = series_terms::asum_of(comp, 1, 2, 0);
            // The tolerance is about seven units in the last place of 1/4, which leaves room for
            // the roundings that depend on B and C.
            EXPECT_NEAR(asum, -1.0 / 16 - 3.0 / 16, 4e-16) << b << " " << c;
        }
    }
}

// The MM-th forward difference at 0 of L (L+1)...(L+P3-P4-1) binom(2L, 2P4-P3),
// exactly, summed from L = 0.
cpp_int exact_binomial(std::int64_t n, std::int64_t k) {
    // Small L reach this case: binom(2L, 2P4-P3) is 0 while 2L is below 2P4-P3.
    if (k < 0 || k > n) {
        return 0;
    }
    cpp_int r = 1;
    for (std::int64_t i = 0; i < k; ++i) {
        // Multiplying before dividing keeps the integer division exact, since r is binom(n, i+1)
        // after each step. For binom(5, 2): 5 / 1 = 5, then 5 * 4 / 2 = 10.
        r = r * (n - i) / (i + 1);
    }
    return r;
}

cpp_int exact_forward_difference(std::int32_t p3, std::int32_t p4, std::int32_t mm, cpp_int* magnitude = nullptr) {
    cpp_int sum = 0;
    cpp_int size = 0;
    for (std::int32_t l = 0; l <= mm; ++l) {
        cpp_int poly = exact_binomial(2 * l, 2 * p4 - p3);
        // With P3 = P4 the product is empty and leaves the binomial as it is; with P3 > P4 the
        // factor l + 0 makes the L = 0 term vanish.
        for (std::int32_t h = 0; h < p3 - p4; ++h) {
            poly *= (l + h);
        }
        const cpp_int term = exact_binomial(mm, l) * poly;
        // The cast gives both arms of the conditional the same type, because negating a cpp_int
        // yields an expression object.
        sum += ((mm - l) % 2 != 0) ? cpp_int(-term) : term;
        // Terms carry no sign before the alternation, so their plain sum is the sum of magnitudes.
        size += term;
    }
    if (magnitude != nullptr) {
        *magnitude = size;
    }
    return sum;
}

// Each DSUM term is a product of about P4 + 2 rounded factors, and the
// alternating sum cancels: the binary64 value must lie within
// (P4 + MM + 4) eps of the sum of the terms' magnitudes.
TEST(SeriesCoefficient, DifferenceSumsMatchExactIntegerArithmetic) {
    int checked = 0;
    int exact = 0;
    double worst = 0.0;
    for (std::int32_t p3 = 0; p3 <= 40; ++p3) {
        // Starting at P3/2 rounded up keeps the lower binomial index 2P4-P3 from going negative.
        for (std::int32_t p4 = (p3 + 1) / 2; p4 <= p3; ++p4) {
            for (std::int32_t mm = series_terms::lowest_mm(p3, p4); mm <= p4; ++mm) {
                const double value = series_terms::dsum_of(p3, p4, mm);
                cpp_int magnitude;
                const cpp_int reference = exact_forward_difference(p3, p4, mm, &magnitude);
                ++checked;
                // Equal values leave before the division below. At (1, 1, 0) the single term is
                // binom(0, 1) = 0, so the magnitude is 0 and the quotient would be 0/0.
                if (value == reference.convert_to<double>()) {
                    ++exact;
                    continue;
                }
                const double err = std::fabs(value - reference.convert_to<double>()) / magnitude.convert_to<double>();
                const double allowed = (p4 + mm + 4) * 0x1p-53;
                worst = std::max(worst, err / allowed);
                EXPECT_LE(err, allowed) << p3 << " " << p4 << " " << mm;
            }
        }
    }
    std::printf("DSUM: %d (P3, P4, MM) checked, %d equal to the exact integer rounded, "
                "worst error of the rest %.3g of its bound\n",
                checked, exact, worst);
    // Where the sum over MM starts: (6, 3) skips MM = 0, whose DSUM is 0;
    // (10, 5) skips MM = 1, whose DSUM is 120; P4 = P3 truncates -1/2 to 0.
    EXPECT_EQ(series_terms::lowest_mm(6, 3), 1);
    EXPECT_EQ(exact_forward_difference(6, 3, 0), 0);
    EXPECT_EQ(series_terms::lowest_mm(10, 5), 2);
    // The L = 0 term is 0, and L = 1 gives binom(2, 0) * 1*2*3*4*5 = 120.
    EXPECT_EQ(exact_forward_difference(10, 5, 1), 120);
    EXPECT_EQ(series_terms::dsum_of(10, 5, 1), 120.0);
    EXPECT_EQ(series_terms::lowest_mm(7, 7), 3);
    EXPECT_EQ(series_terms::lowest_mm(0, 0), 0);
}

// RES = B (B/sqrt2)^(2J) sqrt(C) sum C^(-P2/2) C^(P3/2-P4) ASUM FSUM / (P3-P4)!
// with every rational from its definition, in long double, and the same FN
// values.  The condition number returned is the sum of the magnitudes of
// every innermost product (each term of ASUM and of DSUM expanded) over
// |RES|: the factor by which rounding errors of the terms can grow.
long double h_product(std::int32_t n) {
    // The product (1/2)(3/2)...(n-1/2): h(1) = 1/2, h(2) = 3/4, and the empty product h(0) = 1.
    // The arguments closed_form passes do not go below 0, because P4-R+P2 is at least P2/2 rounded
    // up and g is at most P2/2 rounded down.
    long double r = 1.0L;
    for (std::int32_t i = 1; i <= n; ++i) {
        r *= (2.0L * i - 1.0L) / 2.0L;
    }
    return r;
}
// The upper argument may be fractional: binom(1/2, 2) = (1/2)(-1/2)/2 = -1/8.
long double binomial_of(long double a, std::int32_t k) {
    long double r = 1.0L;
    for (std::int32_t i = 0; i < k; ++i) {
        r = r * (a - i) / (i + 1);
    }
    return r;
}
long double factorial_of(std::int32_t n) { return binomial_of(n, n) == 1.0L ? std::tgamma(n + 1.0L) : 0.0L; }

long double closed_form(std::int32_t j, const Component& k, long double& condition) {
    const long double b = k.B, c = k.C;
    long double total = 0.0L, magnitude = 0.0L;
    for (std::int32_t r = 0; r <= j; ++r) {
        for (std::int32_t p2 = 0; p2 <= 2 * r; ++p2) {
            const std::int32_t p3 = 2 * r - p2;
            for (std::int32_t p4 = (p3 + 1) / 2; p4 <= p3; ++p4) {
                // This is the Q = 0 part of ASUM. Q = 1 adds nothing, as g would run from 1 to 0,
                // so the loop below starts at 2.
                long double asum = binomial_of(0.5L, p2) * h_product(p4 - r + p2);
                long double asum_size = std::fabs(asum);
                for (std::int32_t q = 2; q <= p2; ++q) {
                    long double gsum = 0.0L;
                    for (std::int32_t g = 1; g <= q / 2; ++g) {
                        long double kg = (g % 2 != 0) ? -1.0L : 1.0L;
                        for (std::int32_t i = 0; i < g; ++i) {
                            // For g = 1 this gives -(4-1)/16 = -3/16, the value in the
                            // asymptotic-term test above; for g = 2 it gives 3 * (-5) / (2 * 256)
                            // = -15/512.
                            kg *= (4.0L - (2.0L * i + 1) * (2.0L * i + 1)) / (i + 1) / 16.0L;
                        }
                        const long double sign = ((q - 2 * g) % 2 != 0) ? -1.0L : 1.0L;
                        const long double part = sign * kg * binomial_of(q - g - 1, q - 2 * g) * h_product(p4 - r + p2 - g);
                        gsum += part;
                        asum_size += std::fabs(binomial_of(0.5L, p2 - q) * part);
                    }
                    asum += binomial_of(0.5L, p2 - q) * gsum;
                }
                // The start must match lowest_mm. Beginning at 0 would add terms such as the
                // nonzero DSUM at (10, 5, 1) and give a different reference.
                for (std::int32_t mm = std::max((2 * p4 - p3) / 2, (p3 - p4 - 1) / 2); mm <= p4; ++mm) {
                    double fnv;
                    // FN's flag can be ignored because the orders stay between 1 and 2J+1, at most
                    // 25 for the J tested.
                    FN(j + mm + r - p2 - p4 + 1, k.A, k.B, k.C, k.X, fnv);
                    cpp_int dsum_size;
                    const long double dsum = exact_forward_difference(p3, p4, mm, &dsum_size).convert_to<long double>();
                    const long double outer = std::pow(c, -p2 / 2.0L) * std::pow(c, p3 / 2.0L - p4) *
                                              std::pow(-c, static_cast<long double>(mm)) * fnv /
                                              factorial_of(mm) / factorial_of(p3 - p4);
                    total += outer * asum * dsum;
                    // Absolute values are taken inside ASUM and DSUM as well, so cancellation
                    // within those sums also raises the condition number.
                    magnitude += std::fabs(outer) * asum_size * dsum_size.convert_to<long double>();
                }
            }
        }
    }
    condition = magnitude / std::fabs(total);
    return b * std::pow(b / std::sqrt(2.0L), 2.0L * j) * std::sqrt(c) * total;
}

TEST(SeriesCoefficient, AgreesWithTheClosedFormWithinItsConditioning) {
    const Component sets[] = {{1.3, 0.9, 1.1, 0.7}, {2.0, 1.2, 0.8, 1.5}, {0.5, 0.7, 2.0, 0.4}};
    for (const auto& k : sets) {
        for (std::int32_t j = 0; j <= 12; ++j) {
            long double condition = 0.0L;
            const long double reference = closed_form(j, k, condition);
            double value;
            ASSERT_TRUE(P1FN(j, k.A, k.B, k.C, k.X, value));
            const double err = quarrix::test::relative_error(value, reference);
            const double allowed = static_cast<double>(condition) * 1e-14;  // ~50 eps per term
            if (j % 4 == 0) {
                std::printf("P1FN J = %2d, (A, B, C, X) = (%g, %g, %g, %g): rel diff %.3g, condition %.3g\n", j, k.A,
                            k.B, k.C, k.X, err, static_cast<double>(condition));
            }
            EXPECT_LE(err, allowed) << "J " << j << " A " << k.A;
        }
    }
}

}  // namespace
