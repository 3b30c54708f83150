// The exponential against MPFR (mpfr_exp at 53 bits, round to nearest,
// with binary64's exponent range and subnormals): the IEEE special values,
// the hardest cases near rounding boundaries and how each rounding test
// routes them, the quick paths' error bounds, and a sweep of 10^7
// arguments over the whole range for each variant (with and without FMA).
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "core/variants/cpu_features.hpp"
#include "core/exp/exp.hpp"
#include "support/test_support.hpp"
#include "tools/exp_midpoint_distance.hpp"

namespace {

using quarrix::correctly_rounded_exp;
using quarrix::test::bits_of;
using quarrix::test::hex;

// e^x correctly rounded to binary64 by MPFR.
class Reference {
public:
    Reference() {
        mpfr_set_emin(-1073);  // binary64: 2^-1074 = 0.5 2^-1073
        mpfr_set_emax(1024);
        mpfr_init2(value_, 53);
        mpfr_init2(wide_, 320);
        mpfr_init2(midpoint_, 320);
    }
    ~Reference() {
        mpfr_clear(value_);
        mpfr_clear(wide_);
        mpfr_clear(midpoint_);
    }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    double exp(double x) {
        mpfr_set_d(value_, x, MPFR_RNDN);
        const int ternary = mpfr_exp(value_, value_, MPFR_RNDN);
        mpfr_subnormalize(value_, ternary, MPFR_RNDN);
        return mpfr_get_d(value_, MPFR_RNDN);
    }

    // |e^x - m| / e^x for the rounding boundary m nearest to e^x.
    double distance_to_midpoint(double x) { return quarrix::tools::exp_distance_to_midpoint(x, wide_, midpoint_); }

private:
    mpfr_t value_;
    mpfr_t wide_;
    mpfr_t midpoint_;
};

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

// The largest argument with a finite result and the smallest with a
// nonzero one (both found by bisection against MPFR in ThresholdsAreExact).
constexpr double last_finite = 0x1.62e42fefa39efp+9;
constexpr double last_nonzero = -0x1.74910d52d3051p+9;

TEST(ExpSpecialValues, IeeeCasesAndThresholds) {
    struct Row {
        double x;
        double expected;
    };
    const Row rows[] = {
        {0.0, 1.0},
        {-0.0, 1.0},
        {inf, inf},
        {-inf, 0.0},
        {1000.0, inf},
        {710.0, inf},
        {std::nextafter(last_finite, inf), inf},
        {last_finite, 0x1.fffffffffff2ap+1023},
        {-1000.0, 0.0},
        {-746.0, 0.0},
        {std::nextafter(last_nonzero, -inf), 0.0},
        {last_nonzero, 0x1p-1074},
        {1.0, 0x1.5bf0a8b145769p+1},
        {-1.0, 0x1.78b56362cef38p-2},
        {std::numeric_limits<double>::denorm_min(), 1.0},
        {-std::numeric_limits<double>::denorm_min(), 1.0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(bits_of(correctly_rounded_exp(row.x)), bits_of(row.expected)) << "x = " << hex(row.x);
    }
    EXPECT_TRUE(std::isnan(correctly_rounded_exp(nan_value)));
    EXPECT_TRUE(std::isnan(correctly_rounded_exp(-nan_value)));
}

TEST(ExpSpecialValues, ThresholdsAreExact) {
    Reference reference;
    EXPECT_EQ(reference.exp(last_finite), 0x1.fffffffffff2ap+1023);
    EXPECT_EQ(reference.exp(std::nextafter(last_finite, inf)), inf);
    EXPECT_EQ(reference.exp(last_nonzero), 0x1p-1074);
    EXPECT_EQ(reference.exp(std::nextafter(last_nonzero, -inf)), 0.0);
}

// Tiny arguments whose 1 + x is a rounding boundary: e^x = (1 + x) + x^2/2
// + ..., so e^x lies x^2/2 above a midpoint, down to 2^-107 relative for
// x = 2^-53.  The fast path must hand exactly the cases it cannot certify
// (distance below its error allowance) to the precise path, and keep the
// ones comfortably above it.
std::vector<double> boundary_cases() {
    std::vector<double> cases;
    for (int e = 53; e >= 30; --e) {
        for (const double odd : {1.0, 3.0, 5.0, 7.0, 255.0, 1023.0}) {
            const double x = odd * std::ldexp(1.0, -e);
            cases.push_back(x);                 // 1 + x: midpoint above 1
            cases.push_back(-0.5 * x);          // 1 - x/2: midpoint below 1
        }
    }
    return cases;
}

// Arguments whose e^x lay closest to a midpoint among 5 10^7 random
// arguments searched by tools/find_exp_hard_cases.cpp, with their distance.
struct HardCase {
    double x;
    double distance;  // relative distance of e^x from the nearest midpoint
};
const HardCase searched_hard_cases[] = {
#include "exp_hard_cases.inc"
};

bool has_fma() {
    return (quarrix::supported_cpu_features() & quarrix::feature_fma) != 0;
}

// A path with a rounding test, the relative error it allows, and the
// distance from a rounding boundary within which it must refuse: where its
// sum's error is small beside the allowance, half the allowance; for the
// quick path with FMA, whose error and test roundings (2^-62.2 and
// 2^-62.52) take most of its allowance, what they leave of it.
struct CertifyingPath {
    const char* name;
    bool (*path)(double, double&);
    double allowance;
    double refuses_within;
    bool needs_fma;
};

const CertifyingPath certifying_paths[] = {
    {"quick path without FMA", quarrix::exp_detail::quick_path, quarrix::exp_bounds::quick_allowance,
     quarrix::exp_bounds::quick_allowance / 2, false},
    {"quick path with FMA", quarrix::exp_detail::quick_path_fma, quarrix::exp_bounds::quick_fma_allowance,
     0.99 * (quarrix::exp_bounds::quick_fma_allowance - std::exp2(quarrix::exp_bounds::quick_fma_log2) -
             std::exp2(-62.52)),
     true},
    {"tight path with FMA", quarrix::exp_detail::tight_path_fma, quarrix::exp_bounds::tight_fma_allowance,
     quarrix::exp_bounds::tight_fma_allowance / 2, true},
    {"double-double path", quarrix::exp_detail::double_double_path, quarrix::exp_bounds::double_double_allowance,
     quarrix::exp_bounds::double_double_allowance / 2, false},
};

// Every path certifies only correct values, refuses the arguments within
// its refusal distance of a rounding boundary and certifies those beyond
// twice its allowance; the precise path and the whole function are right for all.
TEST(ExpHardCases, RoundingTestsRouteNearBoundaryCasesOn) {
    Reference reference;
    std::vector<double> cases = boundary_cases();
    for (const HardCase& c : searched_hard_cases) {
        cases.push_back(c.x);
    }
    for (const CertifyingPath& path : certifying_paths) {
        if (path.needs_fma && !has_fma()) {
            std::printf("%s: this processor has no FMA\n", path.name);
            continue;
        }
        int routed_on = 0;
        int certified_here = 0;
        for (const double x : cases) {
            const double distance = reference.distance_to_midpoint(x);
            double value = 0.0;
            const bool certified = path.path(x, value);
            const double want = reference.exp(x);
            EXPECT_EQ(bits_of(correctly_rounded_exp(x)), bits_of(want)) << "x = " << hex(x);
            EXPECT_EQ(bits_of(quarrix::exp_detail::precise_path(x)), bits_of(want)) << "x = " << hex(x);
            if (distance < path.refuses_within) {
                EXPECT_FALSE(certified) << path.name << ": x = " << hex(x) << " lies " << distance << " from a midpoint";
            }
            if (distance > path.allowance * 2) {
                EXPECT_TRUE(certified) << path.name << ": x = " << hex(x) << " lies " << distance << " from a midpoint";
            }
            if (certified) {
                EXPECT_EQ(bits_of(value), bits_of(want)) << path.name << ": x = " << hex(x);
                ++certified_here;
            } else {
                ++routed_on;
            }
        }
        EXPECT_GE(routed_on, 10) << path.name;
        EXPECT_GT(certified_here, 20) << path.name;
        std::printf("%s: %d near-boundary cases routed on, %d certified\n", path.name, routed_on, certified_here);
    }
}

// The quick paths' sums hi + lo against e^x, relative to the table value
// as the allowance is: the largest error seen must stay below the proven
// bound (exp_bounds: 2^-60.3 without FMA, 2^-61.38 with, 2^-69.5 for the
// tight path), which the
// allowance exceeds.
TEST(ExpQuickPaths, ErrorStaysBelowTheBound) {
    struct Row {
        const char* name;
        quarrix::exp_detail::quick_sum (*sum)(double);
        double bound;
        double allowance;  // the sum's error is this times the table value
        bool needs_fma;
    };
    using bounds = quarrix::exp_bounds;
    const Row rows[] = {
        {"without FMA", quarrix::exp_detail::quick_path_sum, std::exp2(bounds::quick_log2), bounds::quick_allowance,
         false},
        {"with FMA", quarrix::exp_detail::quick_path_fma_sum, std::exp2(bounds::quick_fma_log2),
         bounds::quick_fma_allowance, true},
        {"tight, with FMA", quarrix::exp_detail::tight_path_fma_sum, std::exp2(bounds::tight_fma_log2),
         bounds::tight_fma_allowance, true},
    };
    mpfr_t exact, sum;
    mpfr_init2(exact, 200);
    mpfr_init2(sum, 200);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> anywhere(-707.0, 709.0);
    for (const Row& row : rows) {
        if (row.needs_fma && !has_fma()) {
            continue;
        }
        double worst = 0.0;
        for (int i = 0; i < 200000; ++i) {
            const double x = i % 2 == 0 ? anywhere(random) : std::ldexp(anywhere(random), -(i % 40));
            const quarrix::exp_detail::quick_sum q = row.sum(x);
            mpfr_set_d(exact, x, MPFR_RNDN);
            mpfr_exp(exact, exact, MPFR_RNDN);
            mpfr_div_2si(exact, exact, q.scale, MPFR_RNDN);
            mpfr_set_d(sum, q.hi, MPFR_RNDN);
            mpfr_add_d(sum, sum, q.lo, MPFR_RNDN);
            mpfr_sub(sum, sum, exact, MPFR_RNDN);
            // relative to the table value, which q.error is a multiple of
            const double table_value = q.error / row.allowance;
            const double relative = std::fabs(mpfr_get_d(sum, MPFR_RNDN)) / table_value;
            worst = std::fmax(worst, relative);
        }
        std::printf("quick path %s: largest relative error 2^%.2f (bound 2^%.1f)\n", row.name, std::log2(worst),
                    std::log2(row.bound));
        EXPECT_LT(worst, row.bound) << row.name;
    }
    mpfr_clear(exact);
    mpfr_clear(sum);
}

// The precise path alone, over the whole range including subnormal results.
TEST(ExpPrecisePath, MatchesMpfr) {
    Reference reference;
    std::mt19937_64 random(20261222);
    std::uniform_real_distribution<double> anywhere(-746.0, 710.0);
    int mismatches = 0;
    for (int i = 0; i < 20000; ++i) {
        const double x = anywhere(random);
        if (bits_of(quarrix::exp_detail::precise_path(x)) != bits_of(reference.exp(x)) && ++mismatches <= 5) {
            ADD_FAILURE() << "x = " << hex(x);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// ------------------------------------------------------------------ sweep

// One family of arguments of the sweep.
struct Family {
    const char* name;
    long count;
    double (*draw)(std::mt19937_64&, long);
};

double uniform_value(std::mt19937_64& random, long) {
    return std::uniform_real_distribution<double>(-746.0, 710.0)(random);
}

// Uniform in the exponent: a random significand at 2^e, e in [-1074, 9].
double uniform_exponent(std::mt19937_64& random, long) {
    const int e = static_cast<int>(random() % 1084) - 1074;
    const double significand = 1.0 + std::ldexp(static_cast<double>(random() >> 12), -52);
    const double x = std::ldexp(significand, e);
    const double signed_x = (random() & 1) ? -x : x;
    return std::fmin(std::fmax(signed_x, -746.0), 710.0);
}

double near_zero(std::mt19937_64& random, long) {
    return std::uniform_real_distribution<double>(-0x1p-20, 0x1p-20)(random);
}

double random_pattern(std::mt19937_64& random, long) {
    for (;;) {
        const double x = std::bit_cast<double>(random());
        if (std::fabs(x) <= 746.0) {
            return x;
        }
    }
}

double near_overflow(std::mt19937_64& random, long) {
    return last_finite + std::uniform_real_distribution<double>(-1e-9, 1e-9)(random);
}

// Results around the smallest normal (e^x = 2^-1022 at x ~ -708.3964) and
// deep in the subnormal range down to the last nonzero result.
double subnormal_results(std::mt19937_64& random, long i) {
    if (i % 2 == 0) {
        return -708.3964185322641 + std::uniform_real_distribution<double>(-1e-6, 1e-6)(random);
    }
    return std::uniform_real_distribution<double>(last_nonzero - 1e-3, -708.3964185322641)(random);
}

// Integers and halves over the range, then k ln 2 rounded and its
// neighbours within 32 ulps.
double integers_halves_and_ln2_multiples(std::mt19937_64&, long i) {
    constexpr long halves = 2 * (746 + 710) + 1;
    if (i < halves) {
        return -746.0 + 0.5 * static_cast<double>(i);
    }
    i -= halves;
    const long k = i / 65 - 1075;
    const long neighbour = i % 65 - 32;
    double x = static_cast<double>(k) * 0x1.62e42fefa39efp-1;
    for (long step = 0; step < (neighbour < 0 ? -neighbour : neighbour); ++step) {
        x = std::nextafter(x, neighbour < 0 ? -inf : inf);
    }
    return std::fmin(std::fmax(x, -746.0), 710.0);
}

TEST(ExpSweep, TenMillionArgumentsAgreeWithMpfr) {
    const Family families[] = {
        {"uniform in value", 2800000, uniform_value},
        {"uniform in exponent", 2800000, uniform_exponent},
        {"near zero", 1000000, near_zero},
        {"random bit patterns", 2800000, random_pattern},
        {"near the overflow threshold", 300000, near_overflow},
        {"subnormal results", 200000, subnormal_results},
        {"integers, halves, multiples of ln 2", 2 * (746 + 710) + 1 + 2100 * 65, integers_halves_and_ln2_multiples},
    };
    struct Variant {
        const char* name;
        double (*exp)(double);
    };
    std::vector<Variant> variants = {{"without FMA", quarrix::exp_detail::exp_without_fma},
                                     {"dispatched", correctly_rounded_exp}};
    if (has_fma()) {
        variants.push_back({"with FMA", quarrix::exp_detail::exp_with_fma});
    } else {
        std::printf("this processor has no FMA: the FMA variant is not swept\n");
    }
    Reference reference;
    std::mt19937_64 random(1);
    long total = 0;
    std::vector<long> total_mismatches(variants.size());
    for (const Family& family : families) {
        std::vector<long> mismatches(variants.size());
        for (long i = 0; i < family.count; ++i) {
            const double x = family.draw(random, i);
            const double want = reference.exp(x);
            for (std::size_t v = 0; v < variants.size(); ++v) {
                const double got = variants[v].exp(x);
                if (bits_of(got) != bits_of(want) && ++mismatches[v] <= 5) {
                    ADD_FAILURE() << variants[v].name << ", " << family.name << ": x = " << hex(x) << " gives "
                                  << hex(got) << ", MPFR " << hex(want);
                }
            }
        }
        std::printf("%-40s %8ld arguments", family.name, family.count);
        for (std::size_t v = 0; v < variants.size(); ++v) {
            std::printf(", %ld mismatches %s", mismatches[v], variants[v].name);
            total_mismatches[v] += mismatches[v];
        }
        std::printf("\n");
        total += family.count;
    }
    std::printf("%-40s %8ld arguments\n", "total", total);
    EXPECT_GE(total, 10000000);
    for (std::size_t v = 0; v < variants.size(); ++v) {
        EXPECT_EQ(total_mismatches[v], 0) << variants[v].name;
    }
}

}  // namespace
