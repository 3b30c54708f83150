// The binomial-Bessel sum FN against its closed form and its fixed cases.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/bessel/bessel.hpp"
#include "core/coefficients/coefficients.hpp"
#include "support/test_support.hpp"

namespace {

using namespace quarrix;
using quarrix::test::bits_of;
using quarrix::test::hex;
using quarrix::test::ulp_distance;

struct Component {
    double A, B, C, X;
};

// Both Bessel paths: Z = 4 sqrt(A C) / (B^2 X) from 0.5 to 40.
const Component components_count[] = {
    {0.25, 1.0, 0.25, 0.5},  // Z = 2
    {1.0, 1.0, 1.0, 1.0},    // Z = 4
    {2.0, 0.8, 1.5, 1.7},    // Z = 5.7
    {25.0, 1.0, 1.0, 2.0},   // Z = 10 exactly
    {9.0, 0.5, 4.0, 2.5},    // Z = 38.4
    {0.01, 2.0, 3.0, 0.1},   // Z = 0.35
};

double fn(std::int32_t nn, const Component& k) {
    double r = std::nan("unwritten");
    EXPECT_TRUE(FN(nn, k.A, k.B, k.C, k.X, r));
    return r;
}

// 2 (2/S0)^NN / sqrt(S0) sum_K (-1)^(NN-K) binom(NN, K) BESSELSCALED(|NN-K-1|, Z)
// sqrt(A) (sqrt(A)/sqrt(C))^(NN-K-1), in long double from the same scaled
// Bessel values; also returns sum |term| / |sum|, the condition number.
long double closed_form(std::int32_t nn, const Component& k, long double& condition) {
    const long double sqa = std::sqrt(static_cast<long double>(k.A));
    const long double sqc = std::sqrt(static_cast<long double>(k.C));
    const long double s0 = static_cast<long double>(k.B) * k.B * k.X;
    const double z = ((std::sqrt(k.A) * 4.0) * std::sqrt(k.C)) / ((k.B * k.B) * k.X);
    long double sum = 0.0L;
    long double magnitude = 0.0L;
    long double binom = 1.0L;
    for (std::int32_t K = 0; K <= nn; ++K) {
        const long double sign = ((nn - K) % 2 != 0) ? -1.0L : 1.0L;
        const long double term = sign * binom * BESSELSCALED(std::abs(nn - K - 1), z) * sqa *
                                 std::pow(sqa / sqc, static_cast<long double>(nn - K - 1));
        sum += term;
        magnitude += std::fabs(term);
        binom = binom * (nn - K) / (K + 1);
    }
    condition = magnitude / std::fabs(sum);
    return 2.0L * std::pow(2.0L / s0, static_cast<long double>(nn)) / std::sqrt(s0) * sum;
}

TEST(BinomialBesselSum, OrderZeroIsTheZeroOrderCoefficient) {
    for (const auto& k : components_count) {
        double p0;
        COEFP0(k.A, k.B, k.C, k.X, p0);
        EXPECT_LE(ulp_distance(fn(0, k), p0), 4) << k.A << " " << hex(fn(0, k)) << " " << hex(p0);
    }
}

TEST(BinomialBesselSum, AgreesWithTheClosedFormWithinItsConditioning) {
    double worst_ratio = 0.0;
    for (const auto& k : components_count) {
        for (std::int32_t nn = 0; nn <= 41; ++nn) {
            long double condition = 0.0L;
            const long double reference = closed_form(nn, k, condition);
            const double value = fn(nn, k);
            const double err = quarrix::test::relative_error(value, reference);
            const double allowed = static_cast<double>(condition) * (nn + 4) * 2.3e-16;
            worst_ratio = std::max(worst_ratio, err / allowed);
            EXPECT_LE(err, allowed) << "NN " << nn << " A " << k.A << " condition " << static_cast<double>(condition);
        }
    }
    std::printf("FN vs closed form, NN = 0..41: worst error / (condition (NN+4) eps) = %.3g\n", worst_ratio);
}

TEST(BinomialBesselSum, FixedCases) {
    const Component k{2.0, 0.8, 1.5, 1.7};
    // NN < 0: no trip, 0 times a finite power.
    for (std::int32_t nn : {-1, -7}) {
        EXPECT_EQ(fn(nn, k), 0.0) << nn;
    }
    // NN = 1: -BINOM BI(1) SQA + BI(2) (SQA/SQC)^-1 SQA, scaled.
    const double sqa = std::sqrt(k.A), sqc = std::sqrt(k.C), s0 = (k.B * k.B) * k.X;
    const double z = ((sqa * 4.0) * sqc) / s0;
    double bsum = (((-1.0 * 1.0) * BESSELSCALED(0, z)) * (1.0 * sqa)) + 0.0;
    bsum = (((1.0 * 1.0) * BESSELSCALED(1, z)) * ((1.0 / (sqa / sqc)) * sqa)) + bsum;
    EXPECT_EQ(bits_of(fn(1, k)), bits_of(((2.0 / s0) / std::sqrt(s0)) * (bsum * 2.0)));
    // The table admits NN = 100; 101 would read BI(101).
    double r = -3.5;
    EXPECT_TRUE(FN(100, k.A, k.B, k.C, k.X, r));
    EXPECT_NE(bits_of(r), bits_of(-3.5));
    r = -3.5;
    EXPECT_FALSE(FN(101, k.A, k.B, k.C, k.X, r));
    EXPECT_EQ(bits_of(r), bits_of(-3.5)) << "RES is not written on an index error";
    // No state: a large order first does not change a small one after it.
    const double small = fn(3, k);
    (void)fn(60, k);
    EXPECT_EQ(bits_of(fn(3, k)), bits_of(small));
}

TEST(BinomialBesselSum, OutsideTheDomain) {
    for (const Component& k : {Component{-1.0, 1.0, 1.0, 1.0}, Component{1.0, 1.0, -1.0, 1.0},
                               Component{1.0, 1.0, 1.0, -1.0}}) {
        EXPECT_TRUE(std::isnan(fn(3, k)));
    }
    // B = 0: 2/S0 is infinite and so is Z.
    EXPECT_FALSE(std::isfinite(fn(3, Component{1.0, 0.0, 1.0, 1.0})));
}

}  // namespace
