// Every evaluation variant against the literal one, bit for bit, in a
// plain program that runs in every leg (Linux, the sanitizers, and the
// Windows builds under Wine), once per instruction set forced through
// QUARRIX_ISA:
//   - DLL_ROUT's fast path in each series variant this processor can run
//     (scalar tables, SSE2, AVX2 and AVX-512 lanes) and as dispatched, against
//     dll_rout_literal, over seeded random calls with M up to 20 (both
//     Bessel paths, Z exactly 10, special values);
//   - DLL_ROUT12 in lanes against the scalar product (both exponentials),
//     and the coefficient streams of many evaluations against the scalar
//     coefficient;
//   - the exponential with and without FMA against each other and against
//     known correctly rounded values (the MPFR sweep runs in exp_test).
//
//   lane_identity [CALLS]     CALLS random DLL_ROUT calls (default 600)
// Prints the active instruction set and the counts; exit 1 on a mismatch.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core/coefficients/coefficients.hpp"
#include "core/variants/cpu_features.hpp"
#include "core/variants/lane_functions.hpp"
#include "core/variants/variants.hpp"
#include "core/convolution/dll_rout.hpp"
#include "core/exp/exp.hpp"
#include "support/series_variants.hpp"

namespace {

using quarrix::test::runnable_variants;
using quarrix::test::Variant;

std::uint64_t bits_of(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();

class Source {
public:
    explicit Source(std::uint64_t seed) : random_(seed) {}
    double uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    int integer(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    double maybe_special(double value) {
        static constexpr double special[] = {0.0, -0.0, inf, -inf, nan_value, 1e-300, 1e300, -1.0};
        return integer(0, 199) == 0 ? special[integer(0, 7)] : value;
    }

private:
    std::mt19937_64 random_;
};

struct Call {
    std::int32_t N, M, K1, K2;
    double A[101], B[101], C[101];
    double W, X;
};

// Components below, above and exactly at Z = 10 (Z = 4 sqrt(A C) / (B^2 X)).
void fill_component(Source& source, double X, double& A, double& B, double& C) {
    switch (source.integer(0, 9)) {
        case 0:
            A = 25.0, B = 1.0, C = 1.0;  // Z = 10 at X = 2
            return;
        case 1:
        case 2:
            A = source.uniform(20.0, 400.0) / X, B = source.uniform(0.3, 1.2), C = source.uniform(2.0, 20.0);
            return;
        default:
            A = source.maybe_special(source.uniform(0.05, 3.0));
            B = source.maybe_special(source.uniform(0.3, 2.5));
            C = source.maybe_special(source.uniform(0.05, 3.0));
    }
}

// A component whose Z lies in [LOW, HIGH): A solved from Z = 4 sqrt(A C) / (B^2 X).
void fill_component_in(Source& source, double X, double low, double high, double& A, double& B, double& C) {
    B = source.uniform(0.3, 2.5);
    C = source.uniform(0.05, 3.0);
    const double Z = source.uniform(low, high);
    const double root_a = Z * (B * B) * X / (4.0 * std::sqrt(C));
    A = root_a * root_a;
}

// All components in one range of Z, so that whole blocks of lanes take one
// path: below 3.75, 3.75 to 10, above 10, or at 10 exactly and beside it.
void fill_one_range(Source& source, Call& call) {
    static constexpr double ranges[][2] = {{1e-3, 3.75}, {3.75, 10.0}, {10.0, 60.0}, {9.999, 10.001}};
    const auto& range = ranges[source.integer(0, 3)];
    for (int i = 0; i < 101; ++i) {
        fill_component_in(source, call.X, range[0], range[1], call.A[i], call.B[i], call.C[i]);
    }
}

Call random_call(Source& source, int max_order) {
    Call call{};
    call.N = source.integer(0, 10) == 0 ? source.integer(90, 101) : source.integer(-1, 8);
    call.M = source.integer(0, 49) == 0 ? -1 : source.integer(0, max_order);
    call.X = source.integer(0, 9) == 0 ? 2.0 : source.maybe_special(source.uniform(0.2, 3.0));
    call.W = source.maybe_special(source.uniform(-2.0, 2.0));
    for (int i = 0; i < 101; ++i) {
        fill_component(source, call.X, call.A[i], call.B[i], call.C[i]);
    }
    call.K1 = source.integer(1, 10);
    call.K2 = source.integer(0, 3) == 0 ? call.K1 : source.integer(1, 10);
    return call;
}

int failures = 0;

void report(const char* what, double got, double want) {
    if (++failures <= 10) {
        std::printf("MISMATCH %s: 0x%016" PRIx64 " against 0x%016" PRIx64 "\n", what, bits_of(got), bits_of(want));
    }
}

long check_dll_rout(long calls) {
    const std::vector<Variant> variants = runnable_variants();
    Source source(20261223);
    long compared = 0;
    for (long i = 0; i < calls; ++i) {
        Call c = random_call(source, 8);
        if (i % 3 == 0 && c.X > 0.0 && c.X < 10.0) {
            fill_one_range(source, c);
        }
        if (i % 30 == 0) {
            c.M = 9 + static_cast<std::int32_t>((i / 30) % 12);  // orders 9..20 now and then
        }
        double literal = -3.5;
        quarrix::dll_rout_literal(c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2, &literal);
        for (const Variant& v : variants) {
            double fast = -3.5;
            quarrix::dll_rout_fast_with(v.variant, c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2, &fast);
            if (bits_of(fast) != bits_of(literal)) {
                std::printf("call %ld, M = %d: ", i, c.M);
                report(v.name, fast, literal);
            }
            ++compared;
        }
        double dispatched = -3.5;
        quarrix::dll_rout_fast(c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2, &dispatched);
        if (bits_of(dispatched) != bits_of(literal)) {
            std::printf("call %ld, M = %d: ", i, c.M);
            report("dispatched", dispatched, literal);
        }
        ++compared;
    }
    return compared;
}

// The lanes against the scalar coefficients, which the case table and
// the unit tests tie to the stated steps.
long check_dll_rout12() {
    const std::vector<Variant> variants = runnable_variants();
    Source source(1223);
    long compared = 0;
    for (long i = 0; i < 20000; ++i) {
        Call c = random_call(source, 0);
        c.N = i % 3 == 0 ? source.integer(1, 9) : source.integer(0, 101);  // the padded blocks often
        if (i % 2 == 0 && c.X > 0.0 && c.X < 10.0) {
            fill_one_range(source, c);
        }
        double scalar = -3.5;
        quarrix::dll_rout12_product_with(quarrix::series_variant::scalar_tables, c.N, c.A, c.B, c.C, c.X, &scalar);
        for (const Variant& v : variants) {
            double lanes = -3.5;
            quarrix::dll_rout12_product_with(v.variant, c.N, c.A, c.B, c.C, c.X, &lanes);
            if (bits_of(lanes) != bits_of(scalar)) {
                std::printf("DLL_ROUT12 call %ld, N = %d: ", i, c.N);
                report(v.name, lanes, scalar);
            }
            ++compared;
        }
        double dispatched = -3.5;
        quarrix::dll_rout12_product(c.N, c.A, c.B, c.C, c.X, &dispatched);
        if (bits_of(dispatched) != bits_of(scalar)) {
            std::printf("DLL_ROUT12 call %ld, N = %d: ", i, c.N);
            report("dispatched", dispatched, scalar);
        }
        ++compared;
    }
    return compared;
}

// The coefficients of many evaluations' components side by side, each with
// its own X, against the scalar coefficient (NaN for NaN): streams of every length up to
// the capacity, their entries of mixed ranges (and special values), of one
// range, or mostly of one with a few others between them.
long check_coefficient_stream() {
    const std::vector<Variant> variants = runnable_variants();
    Source source(4711);
    long compared = 0;
    double A[quarrix::coefficient_stream_capacity], B[quarrix::coefficient_stream_capacity];
    double C[quarrix::coefficient_stream_capacity], X[quarrix::coefficient_stream_capacity];
    static constexpr double ranges[][2] = {{1e-3, 3.75}, {3.75, 10.0}, {10.0, 60.0}, {9.999, 10.001}};
    for (long stream = 0; stream < 3000; ++stream) {
        const std::int32_t count = stream < 300 ? static_cast<std::int32_t>(stream % 20)
                                                : source.integer(1, quarrix::coefficient_stream_capacity);
        const int kind = source.integer(0, 2);
        const auto& range = ranges[source.integer(0, 3)];
        for (std::int32_t k = 0; k < count; ++k) {
            X[k] = source.maybe_special(source.uniform(0.2, 3.0));
            if (kind == 0 || (kind == 2 && source.integer(0, 9) == 0)) {
                fill_component(source, X[k], A[k], B[k], C[k]);
            } else {
                fill_component_in(source, X[k], range[0], range[1], A[k], B[k], C[k]);
            }
        }
        double scalar[quarrix::coefficient_stream_capacity];
        quarrix::variant_of(quarrix::series_variant::scalar_tables).coefficient_stream(count, A, B, C, X, scalar);
        for (const Variant& v : variants) {
            double lanes[quarrix::coefficient_stream_capacity];
            quarrix::variant_of(v.variant).coefficient_stream(count, A, B, C, X, lanes);
            for (std::int32_t k = 0; k < count; ++k) {
                // A NaN's sign and payload follow the operand order the compiler
                // chose; every product is written as the canonical NaN.
                const bool both_nan = std::isnan(lanes[k]) && std::isnan(scalar[k]);
                if (!both_nan && bits_of(lanes[k]) != bits_of(scalar[k])) {
                    std::printf("coefficient stream %ld, entry %d of %d (A %a, B %a, C %a, X %a): ", stream, k,
                                count, A[k], B[k], C[k], X[k]);
                    report(v.name, lanes[k], scalar[k]);
                }
                ++compared;
            }
        }
    }
    return compared;
}

// Correctly rounded e^x for a few arguments (MPFR, 53 bits, to nearest).
struct ExpRow {
    double x;
    std::uint64_t bits;
};
constexpr ExpRow exp_rows[] = {
    {1.0, 0x4005bf0a8b145769},
    {-1.0, 0x3fd78b56362cef38},
    {0.5, 0x3ffa61298e1e069c},
    {10.0, 0x40d5829dcf950560},
    {-700.0, 0x00d14f2b0fb9307f},
    {709.0, 0x7fdd422d2be5dc9b},
};

long check_exp() {
    const bool fma = (quarrix::supported_cpu_features() & quarrix::feature_fma) != 0;
    for (const ExpRow& row : exp_rows) {
        if (bits_of(quarrix::correctly_rounded_exp(row.x)) != row.bits) {
            report("exp (dispatched) of a known value", quarrix::correctly_rounded_exp(row.x), 0.0);
        }
        if (bits_of(quarrix::exp_detail::exp_without_fma(row.x)) != row.bits) {
            report("exp without FMA of a known value", quarrix::exp_detail::exp_without_fma(row.x), 0.0);
        }
    }
    const bool avx512 = (quarrix::supported_cpu_features() & quarrix::feature_avx512) != 0;
    long compared_in_lanes = 0;
    if (avx512) {
        // The exponential in eight lanes (the quick path with FMA) over the
        // Bessel arguments it serves, against the scalar one.
        std::mt19937_64 lane_random(11);
        std::uniform_real_distribution<double> bessel_argument(0.0, 10.0);
        for (long block = 0; block < 250000; ++block) {
            double x[8], e[8];
            for (double& value : x) {
                value = bessel_argument(lane_random);
            }
            quarrix::exponentials_avx512(x, e);
            for (int lane = 0; lane < 8; ++lane) {
                if (bits_of(e[lane]) != bits_of(quarrix::correctly_rounded_exp(x[lane]))) {
                    std::printf("x = %a: ", x[lane]);
                    report("exp in AVX-512 lanes against the scalar", e[lane], quarrix::correctly_rounded_exp(x[lane]));
                }
                ++compared_in_lanes;
            }
        }
    }
    if (!fma) {
        std::printf("this processor has no FMA: the FMA exponential is not compared\n");
        return static_cast<long>(sizeof exp_rows / sizeof exp_rows[0]);
    }
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> anywhere(-746.0, 710.0);
    long compared = 0;
    for (long i = 0; i < 1000000; ++i) {
        const double x = i % 2 == 0 ? anywhere(random) : anywhere(random) * 1e-3;
        const double plain = quarrix::exp_detail::exp_without_fma(x);
        const double fused = quarrix::exp_detail::exp_with_fma(x);
        if (bits_of(plain) != bits_of(fused)) {
            std::printf("x = %a: ", x);
            report("exp with FMA against without", fused, plain);
        }
        ++compared;
    }
    return compared + compared_in_lanes;
}

}  // namespace

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::atol(argv[1]) : 600;
    std::printf("active instruction set: %s (supported: %s), series lanes %s from order 4\n",
                quarrix::cpu_features_name(quarrix::active_cpu_features()),
                quarrix::cpu_features_name(quarrix::supported_cpu_features()),
                quarrix::series_variant_name(quarrix::active_series_variant()));
    const long exps = check_exp();
    std::printf("exponential: %ld arguments compared\n", exps);
    const long products = check_dll_rout12();
    std::printf("DLL_ROUT12 lanes against the scalar product: %ld calls compared\n", products);
    const long streamed = check_coefficient_stream();
    std::printf("coefficient streams in lanes against the scalar coefficient: %ld entries compared\n", streamed);
    const long results = check_dll_rout(calls);
    std::printf("DLL_ROUT variants against the literal evaluation: %ld results compared\n", results);
    std::printf("%d mismatches\n", failures);
    return failures == 0 ? 0 : 1;
}
