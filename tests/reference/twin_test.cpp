// The generic kernels: their binary64 instantiation is what the libraries
// export, bit for bit; their binary128 instantiation (the twin) agrees with
// binary64 to within binary64's measured error on well-conditioned inputs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "core/numbers/canonical_nan.hpp"
#include "reference/binary128_twin.hpp"
#include "core/series/series.hpp"
#include "support/test_support.hpp"

namespace {

using quarrix::Wide;
using quarrix::test::Library;
using quarrix::test::bits_of;
using quarrix::canonical_result;

using quarrix::test::DllRout12Fn;
using quarrix::test::DllRoutFn;

struct Inputs {
    double A[101], B[101], C[101];
};

Inputs random_inputs(std::mt19937_64& random, double low, double high) {
    std::uniform_real_distribution<double> uniform(low, high);
    Inputs in{};
    for (int i = 0; i < 101; ++i) {
        in.A[i] = uniform(random);
        in.B[i] = uniform(random);
        in.C[i] = uniform(random);
    }
    return in;
}

TEST(GenericKernels, Binary64InstantiationIsTheExportedRoutine) {
    Library rout12_library(QUARRIX1_2_LIBRARY);
    Library rout_library(QUARRIX1_3_LIBRARY);
    auto* rout12 = rout12_library.routine<DllRout12Fn>("DLL_ROUT12");
    auto* rout = rout_library.routine<DllRoutFn>("DLL_ROUT");
    std::mt19937_64 random(99);
    for (int i = 0; i < 2000; ++i) {
        const Inputs in = random_inputs(random, 0.05, 30.0);
        const int32_t n = 1 + i % 101;
        const int32_t m = i % 9;
        const int32_t k1 = 1 + i % 7;
        const int32_t k2 = 1 + (i / 7) % 9;
        const double w = 0.5 + i / 1000.0;
        const double x = 0.1 + (i % 13) * 0.3;
        double exported12 = 0.0, exported = 0.0;
        rout12(&n, in.A, in.B, in.C, &x, nullptr, &exported12);
        rout(&n, in.A, in.B, in.C, &w, &x, &m, &k1, &k2, &exported);
        EXPECT_EQ(bits_of(canonical_result(quarrix::generic::product_of_coefficients<double>(n, in.A, in.B, in.C, x))),
                  bits_of(exported12));
        EXPECT_EQ(bits_of(canonical_result(quarrix::generic::dll_rout_scalar_tables<double>(
                      quarrix::series_binary64_constants(), n, in.A, in.B, in.C, w, x, m, k1, k2))),
                  bits_of(exported));
    }
}

TEST(GenericKernels, Binary64ConstantsAreTheRunningProducts) {
    const auto formed = quarrix::generic::make_series_constants<double>();
    const auto& table = quarrix::series_binary64_constants();
    for (int i = 0; i < quarrix::generic::series_dsum_count; ++i) {
        ASSERT_EQ(bits_of(formed->dsum_values[i]), bits_of(table.dsum_values[i])) << i;
    }
    for (int n = 0; n <= 40; ++n) {
        for (int t = 0; t <= 20; ++t) {
            ASSERT_EQ(bits_of(formed->HPROD[n][t]), bits_of(table.HPROD[n][t]));
            ASSERT_EQ(bits_of(formed->cprod_binomials[n][t]), bits_of(table.cprod_binomials[n][t]));
        }
    }
}

// Well-conditioned inputs: moderate components, Z of a few units, low
// orders.  The binary64 results carry the errors of the binary32
// approximations' evaluation in binary64 and of the series' cancellation;
// the bounds are the measured worst cases with a margin.
TEST(Twin, AgreesWithBinary64OnWellConditionedInputs) {
    std::mt19937_64 random(5);
    double worst12 = 17.0, worst_low = 17.0;
    for (int i = 0; i < 300; ++i) {
        const Inputs in = random_inputs(random, 0.5, 2.0);
        const int32_t n = 1 + i % 10;
        const double x = 0.5 + (i % 5) * 0.25;
        const double res12 = quarrix::generic::product_of_coefficients<double>(n, in.A, in.B, in.C, x);
        worst12 = std::fmin(worst12, quarrix::twin::correct_digits(res12, quarrix::twin::dll_rout12(n, in.A, in.B, in.C, x)));
        const int32_t m = i % 4;
        const double res = quarrix::generic::dll_rout_scalar_tables<double>(quarrix::series_binary64_constants(), 3, in.A,
                                                                      in.B, in.C, 1.0, x, m, 1, 2);
        worst_low = std::fmin(worst_low,
                              quarrix::twin::correct_digits(res, quarrix::twin::dll_rout(3, in.A, in.B, in.C, 1.0, x, m, 1, 2)));
    }
    std::printf("worst correct digits: DLL_ROUT12 %.2f, DLL_ROUT (M <= 3) %.2f\n", worst12, worst_low);
    EXPECT_GE(worst12, 14.0);
    EXPECT_GE(worst_low, 10.0);
}

TEST(Twin, KeepsTheBinary32Roundings) {
    // The start index and I0F are rounded through binary32 in both: at an
    // argument where the float rounding of I0 is far from its binary64
    // value, the twin still follows the binary32 value.
    const Wide i0f = quarrix::real_ops<Wide>::round_to_binary32(quarrix::generic::bessi0<Wide>(2.5));
    EXPECT_EQ(static_cast<double>(i0f), static_cast<double>(static_cast<float>(quarrix::generic::bessi0<double>(2.5))));
    EXPECT_EQ(quarrix::real_ops<Wide>::round_to_binary32(static_cast<Wide>(1e39)), HUGE_VALQ);
}

}  // namespace
