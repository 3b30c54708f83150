// The AVX-512 fused quotient (core/simd/fused_quotient.hpp) against the division, bit
// for bit: every factorial divisor of the series tables, random divisors
// and divisors with extreme significands, each with random dividends over
// the whole proven range, dividends whose quotient lies next to a double
// or next to the midpoint between two (where a quotient that is only
// nearly right rounds the other way), and the range's ends.  Skipped, with
// a message, on a processor without AVX-512.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/series/series.hpp"
#include "core/variants/cpu_features.hpp"
#include "core/variants/lane_functions.hpp"
#include "support/test_support.hpp"

namespace {

using quarrix::test::bits_of;

// The range the quotient is proven for (core/simd/fused_quotient.hpp).
constexpr int lowest_exponent = -700;
constexpr int highest_exponent = 899;  // |a| < 2^900
constexpr int highest_divisor_exponent = 199;

bool has_avx512() { return (quarrix::supported_cpu_features() & quarrix::feature_avx512) != 0; }

double with_exponent(double significand, int exponent) { return std::ldexp(significand, exponent); }

double ulp_of(double x) { return std::nextafter(std::fabs(x), INFINITY) - std::fabs(x); }

// Dividends for divisor B: random ones over the range, and for random
// quotients q the products b q and b (q + ulp(q)/2), each with its
// neighbours, so that a / b falls next to a double or next to a midpoint.
std::vector<double> dividends_for(double b, int random_count, std::mt19937_64& random) {
    std::uniform_real_distribution<double> significand(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(lowest_exponent, highest_exponent);
    std::vector<double> a;
    for (int i = 0; i < random_count; ++i) {
        const double sign = (i & 1) != 0 ? -1.0 : 1.0;
        a.push_back(sign * with_exponent(significand(random), exponent(random)));
        const double q = with_exponent(significand(random), exponent(random) - std::ilogb(b) - 1);
        for (const double target : {b * q, b * q + b * (ulp_of(q) / 2)}) {
            double x = target;
            for (int step = 0; step < 2; ++step) {
                x = std::nextafter(x, 0.0);
            }
            for (int step = 0; step < 5; ++step, x = std::nextafter(x, INFINITY)) {
                if (std::fabs(x) >= 0x1p-700 && std::fabs(x) < 0x1p900) {
                    a.push_back(sign * x);
                }
            }
        }
    }
    for (const double edge : {0x1p-700, std::nextafter(0x1p-700, INFINITY), std::nextafter(0x1p900, 0.0),
                              0x1.fffffffffffffp-1, 1.0, 0x1.0000000000001p0}) {
        a.push_back(edge);
        a.push_back(-edge);
    }
    return a;
}

// Dividends whose quotient by B lies within a few parts in 2^106 of a
// midpoint between two doubles: there a quotient that is only nearly right
// (the product by the reciprocal pair without its correction) rounds the
// other way.  With B = B_odd 2^k and a = A 2^e (A, B_odd integers, A of 53
// bits), a / b is a midpoint's distance r / (B_odd 2^s) away from
// (2Q + 1) 2^(e - k - s - 1) when A 2^s - r = B_odd (2Q + 1); for each
// small r and each s, A = r 2^-s modulo B_odd, moved into [2^52, 2^53).
std::vector<double> near_midpoint_dividends_for(double b, std::mt19937_64& random) {
    using wide = unsigned __int128;
    int b_exponent = 0;
    const std::uint64_t B = static_cast<std::uint64_t>(std::ldexp(std::frexp(b, &b_exponent), 53));
    const std::uint64_t odd = B >> __builtin_ctzll(B);
    std::vector<double> a;
    if (odd == 1) {
        return a;  // a power of two: every quotient is exact
    }
    const wide half = (static_cast<wide>(odd) + 1) / 2;  // the inverse of 2 modulo odd
    wide inverse_power = 1;                                 // 2^-s modulo odd
    std::uniform_int_distribution<int> exponent(lowest_exponent + 53, highest_exponent - 53);
    for (int s = 0; s <= 110; ++s, inverse_power = inverse_power * half % odd) {
        for (const int r : {1, -1, 2, -2, 3, -3}) {
            const wide residue = (static_cast<wide>(r < 0 ? odd - static_cast<std::uint64_t>(-r) % odd : r) *
                                  inverse_power) % odd;
            // The smallest A = residue (mod odd) at or above 2^52.
            const wide low = wide{1} << 52;
            const wide A = residue >= low ? residue : residue + (low - residue + odd - 1) / odd * odd;
            if (A >= (wide{1} << 53) || s + 53 > 120) {
                continue;
            }
            const wide shifted = A << s;
            const wide numerator = r > 0 ? shifted - static_cast<wide>(r) : shifted + static_cast<wide>(-r);
            const wide midpoint_odd = numerator / odd;  // 2Q + 1
            if (midpoint_odd % 2 == 1 && midpoint_odd >= (wide{1} << 53) && midpoint_odd < (wide{1} << 54)) {
                const auto significand = static_cast<double>(static_cast<std::uint64_t>(A));
                const double value = std::ldexp(significand, exponent(random) - 52);
                a.push_back(value);
                a.push_back(-value);
            }
        }
    }
    return a;
}

// The number of dividends of A whose fused quotient by B differs from the
// division; the first few are reported.
int mismatches(const std::vector<double>& a, double b) {
    int count = 0;
    std::vector<double> block(8), quotients(8);
    for (std::size_t start = 0; start < a.size(); start += 8) {
        for (std::size_t lane = 0; lane < 8; ++lane) {
            block[lane] = start + lane < a.size() ? a[start + lane] : 1.0;
        }
        quarrix::fused_quotients_avx512(block.data(), b, quotients.data());
        for (std::size_t lane = 0; lane < 8; ++lane) {
            const double expected = block[lane] / b;
            if (bits_of(quotients[lane]) != bits_of(expected)) {
                if (++count <= 5) {
                    ADD_FAILURE() << std::hexfloat << block[lane] << " / " << b << ": " << quotients[lane]
                                  << ", the division gives " << expected;
                }
            }
        }
    }
    return count;
}

struct divisor_case {
    const char* name;
    std::vector<double> divisors;
    int dividends_each;
};

std::vector<divisor_case> divisor_cases() {
    std::vector<double> factorials;
    for (const double f : quarrix::series_binary64_constants().factorials) {
        factorials.push_back(f);
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> significand(1.0, 2.0);
    std::uniform_int_distribution<int> exponent(0, highest_divisor_exponent);
    std::vector<double> random_divisors;
    for (int i = 0; i < 2000; ++i) {
        random_divisors.push_back(with_exponent(significand(random), exponent(random)));
    }
    std::vector<double> extreme;
    for (const int e : {0, 1, 52, 53, 100, highest_divisor_exponent}) {
        for (const double s : {1.0, 0x1.0000000000001p0, 0x1.fffffffffffffp0, 1.5, 0x1.5555555555555p0}) {
            extreme.push_back(with_exponent(s, e));
        }
    }
    for (const double odd : {3.0, 5.0, 7.0, 9007199254740991.0}) {
        extreme.push_back(odd);
    }
    return {{"the factorials 0! .. 40!", factorials, 20000},
            {"random divisors in [1, 2^200)", random_divisors, 300},
            {"divisors with extreme significands", extreme, 20000}};
}

TEST(FusedQuotient, EqualsTheDivisionOverItsRange) {
    if (!has_avx512()) {
        GTEST_SKIP() << "this processor has no AVX-512: the fused quotient is not used here";
    }
    for (const divisor_case& c : divisor_cases()) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 random(11);
        long compared = 0;
        long hard_cases = 0;
        for (const double b : c.divisors) {
            ASSERT_GE(b, 1.0);
            ASSERT_LT(b, 0x1p200);
            std::vector<double> a = dividends_for(b, c.dividends_each, random);
            const std::vector<double> hard = near_midpoint_dividends_for(b, random);
            a.insert(a.end(), hard.begin(), hard.end());
            hard_cases += static_cast<long>(hard.size());
            compared += static_cast<long>(a.size());
            ASSERT_EQ(mismatches(a, b), 0) << "divisor " << std::hexfloat << b;
        }
        EXPECT_GT(compared, 100000);
        EXPECT_GT(hard_cases, 100);
    }
}

// A zero dividend gives +0 whatever its sign (the callers only add it to
// sums that start at +0, where the sign of a zero term changes nothing).
TEST(FusedQuotient, ZeroDividendsGiveZero) {
    if (!has_avx512()) {
        GTEST_SKIP() << "this processor has no AVX-512: the fused quotient is not used here";
    }
    const double a[8] = {0.0, -0.0, 0.0, -0.0, 0.0, -0.0, 0.0, -0.0};
    double q[8];
    for (const double b : {1.0, 6.0, 0x1.7p150}) {
        quarrix::fused_quotients_avx512(a, b, q);
        for (const double value : q) {
            EXPECT_EQ(bits_of(value), bits_of(0.0));
        }
    }
}

// What the fused quotients by the factorials rely on in the FSUM table:
// every nonzero DSUM value and every factorial within the stated bounds.
TEST(FusedQuotient, SeriesTablesWithinTheirStatedMagnitudes) {
    using bounds = quarrix::generic::series_table_magnitudes;
    const auto& tables = quarrix::series_binary64_constants();
    for (const double d : tables.dsum_values) {
        if (d != 0.0) {
            EXPECT_GE(std::fabs(d), bounds::dsum_low);
            EXPECT_LE(std::fabs(d), bounds::dsum_high);
        }
    }
    for (const double f : tables.factorials) {
        EXPECT_GE(f, 1.0);
        EXPECT_LE(f, bounds::factorial_high);
    }
}

}  // namespace
