// The fast evaluation against the literal one, bit for bit, in every
// variant (the scalar tables, SSE2 lanes, AVX2 and AVX-512 lanes where the
// processor has them, and the one the export dispatches to): the series tables of
// single components, and whole DLL_ROUT calls over seeded random inputs
// that cover both Bessel paths (Z below, above and exactly at 10), K1 = K2,
// K1 > N, signed zeros and non-finite values.  DLL_ROUT results, NaNs
// included, must agree to the bit (a NaN result is the canonical one).  A
// series coefficient that is NaN must be NaN in both: IEEE 754 fixes no
// NaN's sign or payload, and x86 takes the first operand's, which is the
// compiler's choice in scalar and vector code alike.
//
//   fast_path_test                      the normal run
//   fast_path_test --gtest_filter=...   as usual; QUARRIX_FAST_PATH_CASES
//                                       (environment) multiplies the counts
//   QUARRIX_ISA=sse2|avx2|avx2+fma      the exponential and the dispatch as
//                                       on a processor with only those
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "core/variants/cpu_features.hpp"
#include "core/convolution/dll_rout.hpp"
#include "core/series/p1fn.hpp"
#include "core/series/series.hpp"
#include "core/variants/variants.hpp"
#include "support/series_variants.hpp"
#include "support/test_support.hpp"

namespace {

using quarrix::test::bits_of;
using quarrix::test::Variant;
using quarrix::test::hex;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The variants this processor can run, the dispatched one last.
std::vector<Variant> variants() {
    std::vector<Variant> list = quarrix::test::runnable_variants();
    list.push_back({"dispatched", quarrix::active_series_variant()});
    return list;
}

class VariantReport : public ::testing::Environment {
public:
    void SetUp() override {
        std::printf("active: %s (exponential and lanes), series lanes %s\n",
                    quarrix::cpu_features_name(quarrix::active_cpu_features()),
                    quarrix::series_variant_name(quarrix::active_series_variant()));
    }
};

const auto* const variant_report = ::testing::AddGlobalTestEnvironment(new VariantReport);

bool same_coefficient(double a, double b) {
    return bits_of(a) == bits_of(b) || (a != a && b != b);
}

long scaled_count(long count) {
    const char* factor = std::getenv("QUARRIX_FAST_PATH_CASES");
    return factor ? count * std::atol(factor) : count;
}

// One component's parameters, drawn so that Z = 4 sqrt(A C) / (B^2 X) falls
// below 10, above 10, exactly at 10, or an input is special.
struct Component {
    double A, B, C;
};

class InputSource {
public:
    explicit InputSource(std::uint64_t seed) : random_(seed) {}

    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    std::int32_t integer(std::int32_t low, std::int32_t high) {
        return std::uniform_int_distribution<std::int32_t>(low, high)(random_);
    }

    // A special value now and then: signed zeros, infinities, NaN, tiny and huge.
    double maybe_special(double value) {
        static constexpr double special[] = {0.0, -0.0, inf, -inf, nan_value, 1e-300, 1e300, -1.0};
        return integer(0, 199) == 0 ? special[integer(0, 7)] : value;
    }

    // X shared by all components; the component then picks its Z regime.
    Component component(double X) {
        switch (integer(0, 9)) {
        case 0:  // Z exactly 10: sqrt(A) 4 sqrt(C) = 10 B^2 X with A = 25, C = 1
            return {25.0, 1.0, 1.0};
        case 1:
        case 2:  // Z well above 10: large A C
            return {uniform(20.0, 400.0) / X, uniform(0.3, 1.2), uniform(2.0, 20.0)};
        default: {  // Z below 10, mostly moderate
            Component c{uniform(0.05, 3.0), uniform(0.3, 2.5), uniform(0.05, 3.0)};
            return {maybe_special(c.A), maybe_special(c.B), maybe_special(c.C)};
        }
        }
    }

private:
    std::mt19937_64 random_;
};

TEST(FastSeries, EveryOrderMatchesTheLiteralP1FN) {
    InputSource source(11);
    long compared = 0;
    for (long i = 0; i < scaled_count(400); ++i) {
        const std::int32_t M = i % 8 == 0 ? 20 : source.integer(0, 12);
        const double X = source.maybe_special(source.uniform(0.2, 3.0));
        const Component c = source.component(X);
        double literal[quarrix::max_order + 1];
        for (std::int32_t J = 0; J <= M; ++J) {
            ASSERT_TRUE(quarrix::P1FN(J, c.A, c.B, c.C, X, literal[J]));
        }
        for (const Variant& v : variants()) {
            double fast[quarrix::max_order + 1];
            quarrix::series_coefficients_with(v.variant, M, c.A, c.B, c.C, X, fast);
            for (std::int32_t J = 0; J <= M; ++J) {
                ASSERT_TRUE(same_coefficient(fast[J], literal[J]))
                    << v.name << ": J = " << J << ", M = " << M << ", A = " << hex(c.A) << ", B = " << hex(c.B)
                    << ", C = " << hex(c.C) << ", X = " << hex(X) << ": " << hex(fast[J]) << " against "
                    << hex(literal[J]);
                ++compared;
            }
        }
    }
    std::printf("series coefficients compared: %ld\n", compared);
}

// Components whose FSUM terms lie near the ends of the range in which the
// eight-lane FSUM forms half its quotients by fused multiply-adds, and
// beyond them, where it keeps the divider for all (ipow(-C, 40) near 2^-699
// at C = 5.6e-6 and near 2^813 at C = 1.3e6; subnormal or infinite powers
// further out): each alone, and each beside the next in the two-component
// tables, where one component out of the range keeps the divider for both.
TEST(FastSeries, AtTheEndsOfTheFusedQuotientRange) {
    struct Case {
        double A, B, C;
    };
    const Case cases[] = {{0.7, 1.1, 1e-5},  {0.7, 1.1, 5.6e-6}, {0.7, 1.1, 4e-6}, {0.7, 1.1, 1e-30},
                          {0.7, 1.1, 1e5},   {0.7, 1.1, 1.3e6},  {0.7, 1.1, 2e6},  {0.7, 1.1, 1e30},
                          {1e-200, 1.1, 0.5}, {0.7, 1.1, 0.5}};
    constexpr std::size_t count = sizeof cases / sizeof cases[0];
    const double X = 0.9;
    for (const std::int32_t M : {12, 20}) {
        double literal[count][quarrix::max_order + 1];
        for (std::size_t i = 0; i < count; ++i) {
            for (std::int32_t J = 0; J <= M; ++J) {
                ASSERT_TRUE(quarrix::P1FN(J, cases[i].A, cases[i].B, cases[i].C, X, literal[i][J]));
            }
        }
        for (const Variant& v : variants()) {
            const quarrix::variant_entry& entry = quarrix::variant_of(v.variant);
            for (std::size_t i = 0; i < count; ++i) {
                const Case& first = cases[i];
                const Case& second = cases[(i + 1) % count];
                double alone[quarrix::max_order + 1];
                quarrix::series_coefficients_with(v.variant, M, first.A, first.B, first.C, X, alone);
                const double A[2] = {first.A, second.A}, B[2] = {first.B, second.B}, C[2] = {first.C, second.C};
                double paired[2][quarrix::max_order + 1];
                entry.series_coefficient_pairs(M, A, B, C, X, paired[0], paired[1]);
                for (std::int32_t J = 0; J <= M; ++J) {
                    ASSERT_TRUE(same_coefficient(alone[J], literal[i][J]))
                        << v.name << ": J = " << J << ", M = " << M << ", C = " << hex(first.C) << ": "
                        << hex(alone[J]) << " against " << hex(literal[i][J]);
                    ASSERT_TRUE(same_coefficient(paired[0][J], literal[i][J]))
                        << v.name << " paired: J = " << J << ", M = " << M << ", C = " << hex(first.C);
                    ASSERT_TRUE(same_coefficient(paired[1][J], literal[(i + 1) % count][J]))
                        << v.name << " paired: J = " << J << ", M = " << M << ", C = " << hex(second.C);
                }
            }
        }
    }
}

// Exactly Z = 10 and the next double above, where every Bessel value of the
// component switches from the small-argument path to the series.
TEST(FastSeries, BothSidesOfTheSeriesSwitch) {
    for (const double X : {2.0, 1.9999999999999998, 2.0000000000000004}) {
        for (const Variant& v : variants()) {
            double fast[quarrix::max_order + 1];
            quarrix::series_coefficients_with(v.variant, 20, 25.0, 1.0, 1.0, X, fast);
            for (std::int32_t J = 0; J <= 20; ++J) {
                double literal;
                ASSERT_TRUE(quarrix::P1FN(J, 25.0, 1.0, 1.0, X, literal));
                EXPECT_EQ(bits_of(fast[J]), bits_of(literal)) << v.name << ": J = " << J << ", X = " << hex(X);
            }
        }
    }
}

// A whole DLL_ROUT call with random N, W, X, M, K1, K2 and components.
struct Call {
    std::int32_t N, M, K1, K2;
    double A[101], B[101], C[101];
    double W, X;
};

Call random_call(InputSource& source, std::int32_t max_order) {
    Call call{};
    call.N = source.integer(-1, 8);
    if (source.integer(0, 9) == 0) {
        call.N = source.integer(90, 101);
    }
    call.M = source.integer(0, max_order);
    if (source.integer(0, 49) == 0) {
        call.M = -1;
    }
    call.X = source.maybe_special(source.uniform(0.2, 3.0));
    if (source.integer(0, 9) == 0) {
        call.X = 2.0;  // components (25, 1, 1) then have Z exactly 10
    }
    call.W = source.maybe_special(source.uniform(-2.0, 2.0));
    for (int i = 0; i < 101; ++i) {
        const Component c = source.component(call.X);
        call.A[i] = c.A;
        call.B[i] = c.B;
        call.C[i] = c.C;
    }
    // K1 = K2 often, K1 or K2 beyond N now and then (they need not be <= N).
    call.K1 = source.integer(1, 10);
    call.K2 = source.integer(0, 3) == 0 ? call.K1 : source.integer(1, 10);
    if (source.integer(0, 19) == 0) {
        call.K2 = 101;
    }
    return call;
}

void expect_same_result(const Call& call, long index) {
    double literal = -3.5;
    quarrix::dll_rout_literal(call.N, call.A, call.B, call.C, call.W, call.X, call.M, call.K1, call.K2, &literal);
    for (const Variant& v : variants()) {
        double fast = -3.5;
        quarrix::dll_rout_fast_with(v.variant, call.N, call.A, call.B, call.C, call.W, call.X, call.M, call.K1,
                                    call.K2, &fast);
        ASSERT_EQ(bits_of(fast), bits_of(literal))
            << v.name << ", call " << index << ": N = " << call.N << ", M = " << call.M << ", K1 = " << call.K1
            << ", K2 = " << call.K2 << ", W = " << hex(call.W) << ", X = " << hex(call.X) << "; fast " << hex(fast)
            << ", literal " << hex(literal);
    }
    double exported_path = -3.5;
    quarrix::dll_rout_fast(call.N, call.A, call.B, call.C, call.W, call.X, call.M, call.K1, call.K2, &exported_path);
    ASSERT_EQ(bits_of(exported_path), bits_of(literal)) << "dispatched dll_rout_fast, call " << index;
}

TEST(FastConvolution, TenThousandCallsUpToOrderEight) {
    InputSource source(2026);
    const long count = scaled_count(10000);
    for (long i = 0; i < count; ++i) {
        expect_same_result(random_call(source, 8), i);
    }
    std::printf("DLL_ROUT calls compared with M <= 8: %ld\n", count);
}

TEST(FastConvolution, HundredCallsUpToOrderTwenty) {
    InputSource source(1222);
    const long count = scaled_count(100);
    for (long i = 0; i < count; ++i) {
        Call call = random_call(source, 20);
        call.M = i < 10 ? 20 : 9 + static_cast<std::int32_t>(i % 12);  // 9..20, ten calls at 20
        expect_same_result(call, i);
    }
    std::printf("DLL_ROUT calls compared with 9 <= M <= 20: %ld\n", count);
}

}  // namespace
