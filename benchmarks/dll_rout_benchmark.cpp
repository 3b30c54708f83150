// DLL_ROUT12 and DLL_ROUT side by side in one run, every variant of the
// evaluation against the references it is compared to:
//
//   straightforward  the steps as they read, compiled plainly: for
//                    DLL_ROUT12 with the C library's exp and sqrt, for
//                    DLL_ROUT with FN evaluated anew for every term;
//   literal          dll_rout_literal (FN once per order in each P1FN);
//   scalar           the tables one value at a time (the fast path before
//                    the vector lanes);
//   sse2, avx2, avx512  the tables and coefficients in 2, 4 or 8 vector
//                    lanes (each where the processor has the set);
//   dispatched       what the exported routine runs on this processor;
//   export           the exported routines of this build, loaded as a host
//                    loads them;
//   baseline         the same of another build, with
//                    QUARRIX_BASELINE_LIBRARY_DIR (an earlier commit's
//                    libraries, tools/build_commit_libraries.sh; with
//                    QUARRIX_EXPORT_LIBRARY_DIR another build stands for
//                    this one's, so that two builds made alike compare);
//
// and the division floors: the divisions that the stated order cannot
// avoid at M = 20 (counted below), at the measured throughput of DIVSD,
// DIVPD and VDIVPD on 256 and 512 bits, at full lanes and as the blocking
// issues them.  After the runs, tables give the times and the ratios.
// Every variant has the same bits (tests/lanes, tests/lanes/fast_path_test.cpp);
// only speed differs.
#include <benchmark/benchmark.h>

#include <immintrin.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "benchmark_inputs.hpp"
#include "core/bessel/bessel_tables.hpp"
#include "core/coefficients/coefficients.hpp"
#include "core/variants/cpu_features.hpp"
#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"
#include "quarrix/quarrix_loader.h"
#include "core/convolution/dll_rout.hpp"
#include "core/numbers/ipow.hpp"
#include "core/series/p1fn.hpp"

namespace {

const quarrix::benchmarks::inputs inputs = quarrix::benchmarks::usual_inputs();

// ------------------------------------------------------------ DLL_ROUT12

// One coefficient as GAUSSP0's steps read, with the C library's exp and
// sqrt: Z = 4 sqrt(A) sqrt(C) / (B^2 X); for Z <= 10 sqrt(2 pi) 2 sqrt(C)
// I1(Z) e^-Z / sqrt(S0) with the A&S polynomials, above the 12-term
// expansion.
double straightforward_coefficient(double A, double B, double C, double X) {
    const double S0 = (B * B) * X;
    const double SQC = std::sqrt(C);
    const double Z = ((std::sqrt(A) * 4.0) * SQC) / S0;
    if (Z > 10.0) {
        double SUM = 0.0;
        for (int K = 1; K <= 12; ++K) {
            double TERM = 1.0;
            for (int J = 0; J < K; ++J) {
                const double F = J * 2.0 + 1.0;
                TERM = ((4.0 - F * F) * TERM) / ((J + 1) * (Z * 8.0));
            }
            SUM = ((K % 2 != 0 ? -1.0 : 1.0) * TERM) + SUM;
        }
        return ((SQC * ((SUM + 1.0) * (1.0 / std::sqrt(Z)))) * 2.0) / std::sqrt(S0);
    }
    double value;
    if (Z < 3.75) {
        const double T = (Z / 3.75) * (Z / 3.75);
        double poly = T * quarrix::i1_small[6] + quarrix::i1_small[5];
        for (int k = 4; k >= 0; --k) {
            poly = poly * T + quarrix::i1_small[k];
        }
        value = poly * Z;
    } else {
        const double T = 3.75 / Z;
        double poly = T * quarrix::i1_large[8] + quarrix::i1_large[7];
        for (int k = 6; k >= 0; --k) {
            poly = poly * T + quarrix::i1_large[k];
        }
        value = (std::exp(Z) / std::sqrt(Z)) * poly;
    }
    const double V = value / std::exp(Z);
    return (std::sqrt(3.141592653589793 * 2.0) * ((SQC * V) * 2.0)) / std::sqrt(S0);
}

double straightforward_rout12(int N) {
    double PROD = 1.0;
    for (int I = 1; I <= N; ++I) {
        PROD = PROD * straightforward_coefficient(inputs.A[I - 1], inputs.B[I - 1], inputs.C[I - 1], inputs.X);
    }
    return PROD;
}

void BM_Rout12Straightforward(benchmark::State& state) {
    const int N = static_cast<int>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(straightforward_rout12(N));
    }
}

void BM_Rout12(benchmark::State& state, quarrix::series_variant variant, bool dispatched) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        double res;
        if (dispatched) {
            quarrix::dll_rout12_product(N, inputs.A.data(), inputs.B.data(), inputs.C.data(), inputs.X, &res);
        } else {
            quarrix::dll_rout12_product_with(variant, N, inputs.A.data(), inputs.B.data(), inputs.C.data(), inputs.X,
                                             &res);
        }
        benchmark::DoNotOptimize(res);
    }
}

// -------------------------------------------------------------- DLL_ROUT

// DLL_ROUT with FN evaluated for every term of every P1FN: the evaluation
// as the steps read, before any reuse.
double straightforward_rout(std::int32_t N, std::int32_t M, std::int32_t K1, std::int32_t K2) {
    double PROD = 1.0;
    for (std::int32_t I = 1; I <= N; ++I) {
        double P;
        quarrix::COEFP0(inputs.A[I - 1], inputs.B[I - 1], inputs.C[I - 1], inputs.X, P);
        if (I != K1 && I != K2) {
            PROD = PROD * P;
        }
    }
    double Q1[21], Q2[21];
    for (std::int32_t J = 0; J <= M; ++J) {
        for (const auto& [K, Q] : {std::pair{K1, Q1}, std::pair{K2, Q2}}) {
            const double A = inputs.A[K - 1], B = inputs.B[K - 1], C = inputs.C[K - 1], X = inputs.X;
            auto every_call = [&](std::int32_t NN, double& FNV) { return quarrix::FN(NN, A, B, C, X, FNV); };
            quarrix::p1fn_with(J, B, C, every_call, Q[J]);
        }
    }
    double RSUM = 0.0;
    for (std::int32_t K = 0; K <= M; ++K) {
        const double XP = quarrix::ipow(inputs.X, K + 1) / static_cast<double>(K + 1);
        double CONV = 0.0;
        for (std::int32_t J = 0; J <= K; ++J) {
            CONV = (Q1[K - J] * Q2[J]) + CONV;
        }
        RSUM = (((XP * CONV) * PROD) * inputs.W) + RSUM;
    }
    return RSUM;
}

void BM_RoutStraightforward(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(straightforward_rout(static_cast<std::int32_t>(state.range(0)),
                                                      static_cast<std::int32_t>(state.range(1)), 1, 2));
    }
}

void BM_RoutLiteral(benchmark::State& state) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    const auto M = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state) {
        double res;
        quarrix::dll_rout_literal(N, inputs.A.data(), inputs.B.data(), inputs.C.data(), inputs.W, inputs.X, M, 1, 2,
                                  &res);
        benchmark::DoNotOptimize(res);
    }
}

void BM_Rout(benchmark::State& state, quarrix::series_variant variant, bool dispatched) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    const auto M = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state) {
        double res;
        if (dispatched) {
            quarrix::dll_rout_fast(N, inputs.A.data(), inputs.B.data(), inputs.C.data(), inputs.W, inputs.X, M, 1, 2,
                                   &res);
        } else {
            quarrix::dll_rout_fast_with(variant, N, inputs.A.data(), inputs.B.data(), inputs.C.data(), inputs.W,
                                        inputs.X, M, 1, 2, &res);
        }
        benchmark::DoNotOptimize(res);
    }
}

// ------------------------------------------------------ the exports

// The exported routines of a built library, loaded as a host loads them:
// this build's, and with QUARRIX_BASELINE_LIBRARY_DIR the libraries of an
// earlier commit (tools/build_commit_libraries.sh), side by side in one run.
struct Exports {
    DLL_ROUT12_FN rout12 = nullptr;
    DLL_ROUT_FN rout = nullptr;
};

Exports exports_in(const std::string& folder) {
    Exports e;
    char reason[256];
    e.rout12 = reinterpret_cast<DLL_ROUT12_FN>(
        quarrix_load_routine((folder + "/libQuarrix1_2.so").c_str(), "DLL_ROUT12", reason, sizeof reason));
    e.rout = reinterpret_cast<DLL_ROUT_FN>(
        quarrix_load_routine((folder + "/libQuarrix1_3.so").c_str(), "DLL_ROUT", reason, sizeof reason));
    return e;
}

void BM_Rout12Export(benchmark::State& state, DLL_ROUT12_FN rout12) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        double res;
        rout12(&N, inputs.A.data(), inputs.B.data(), inputs.C.data(), &inputs.X, nullptr, &res);
        benchmark::DoNotOptimize(res);
    }
}

void BM_RoutExport(benchmark::State& state, DLL_ROUT_FN rout) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    const auto M = static_cast<std::int32_t>(state.range(1));
    const std::int32_t K1 = 1, K2 = 2;
    for (auto _ : state) {
        double res;
        rout(&N, inputs.A.data(), inputs.B.data(), inputs.C.data(), &inputs.W, &inputs.X, &M, &K1, &K2, &res);
        benchmark::DoNotOptimize(res);
    }
}

// ------------------------------------------------------------- divisions

// Divisions of the FSUM and coefficient terms of one component's tables up
// to order M, as the scalar tables perform them: one per term.  They are
// all but about 2 % of the call's divisions (the rest: the Bessel values,
// the powers and APROD), so the floor below is slightly low.
long series_divisions(int M) {
    long count = 0;
    for (int P3 = 0; P3 <= 2 * M; ++P3) {
        const int orders = M - (P3 + 1) / 2 + 1;
        for (int P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
            count += static_cast<long>(P4 - quarrix::series_terms::lowest_mm(P3, P4) + 1) * orders;
        }
    }
    for (int R = 0; R <= M; ++R) {
        for (int P2 = 0; P2 <= 2 * R; ++P2) {
            const int P3 = 2 * R - P2;
            count += static_cast<long>(P3 - (P3 + 1) / 2 + 1) * (M - R + 1);
        }
    }
    return count;
}

// The division instructions the lanes' blocking issues for one component's
// FSUM and coefficient terms up to order M: every block of LANES values
// (padding lanes included) divides once per term.  With FUSED (the eight
// lanes), FSUM forms every other quotient of each block by fused
// multiply-adds instead, so that its divider count per block is
// ceil(terms / 2).
long issued_divisions(int M, int lanes, bool fused) {
    const auto blocks = [lanes](int values) { return (values + lanes - 1) / lanes; };
    long count = 0;
    for (int P3 = 0; P3 <= 2 * M; ++P3) {
        const int d_blocks = blocks(M - (P3 + 1) / 2 + 1);
        for (int P4 = (P3 + 1) / 2; P4 <= P3; ++P4) {
            const int terms = P4 - quarrix::series_terms::lowest_mm(P3, P4) + 1;
            count += static_cast<long>(d_blocks) * (fused ? (terms + 1) / 2 : terms);
        }
    }
    for (int R = 0; R <= M; ++R) {
        for (int P2 = 0; P2 <= 2 * R; ++P2) {
            const int P3 = 2 * R - P2;
            count += static_cast<long>(P3 - (P3 + 1) / 2 + 1) * blocks(M - R + 1);
        }
    }
    return count;
}

// Eight independent quotients per trip, of different numerators, so that
// only the divider's throughput limits the loop.
#define QUARRIX_DIVISION_LOOP(ADD, DIV)                                                       \
    for (long k = 0; k < n; ++k) {                                                            \
        s0 = ADD(s0, DIV(num, d));                                                            \
        s1 = ADD(s1, DIV(ADD(num, c1), d));                                                   \
        s2 = ADD(s2, DIV(ADD(num, c2), d));                                                   \
        s3 = ADD(s3, DIV(ADD(num, c3), d));                                                   \
        s4 = ADD(s4, DIV(ADD(num, c4), d));                                                   \
        s5 = ADD(s5, DIV(ADD(num, c5), d));                                                   \
        s6 = ADD(s6, DIV(ADD(num, c6), d));                                                   \
        s7 = ADD(s7, DIV(ADD(num, c7), d));                                                   \
        num = ADD(num, step);                                                                 \
    }

__attribute__((noinline)) double scalar_divisions(long n) {
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    __m128d num = _mm_set_sd(1.1);
    const __m128d d = _mm_set_sd(720.0), step = _mm_set_sd(0.5), c1 = _mm_set_sd(1), c2 = _mm_set_sd(2),
                  c3 = _mm_set_sd(3), c4 = _mm_set_sd(4), c5 = _mm_set_sd(5), c6 = _mm_set_sd(6), c7 = _mm_set_sd(7);
    QUARRIX_DIVISION_LOOP(_mm_add_sd, _mm_div_sd)
    return _mm_cvtsd_f64(_mm_add_sd(_mm_add_sd(_mm_add_sd(s0, s1), _mm_add_sd(s2, s3)),
                                    _mm_add_sd(_mm_add_sd(s4, s5), _mm_add_sd(s6, s7))));
}

__attribute__((noinline)) double two_lane_divisions(long n) {
    __m128d s0 = _mm_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    __m128d num = _mm_set_pd(1.1, 1.2);
    const __m128d d = _mm_set1_pd(720.0), step = _mm_set1_pd(0.5), c1 = _mm_set1_pd(1), c2 = _mm_set1_pd(2),
                  c3 = _mm_set1_pd(3), c4 = _mm_set1_pd(4), c5 = _mm_set1_pd(5), c6 = _mm_set1_pd(6), c7 = _mm_set1_pd(7);
    QUARRIX_DIVISION_LOOP(_mm_add_pd, _mm_div_pd)
    return _mm_cvtsd_f64(_mm_add_pd(_mm_add_pd(_mm_add_pd(s0, s1), _mm_add_pd(s2, s3)),
                                    _mm_add_pd(_mm_add_pd(s4, s5), _mm_add_pd(s6, s7))));
}

__attribute__((noinline, target("avx2"))) double four_lane_divisions(long n) {
    __m256d s0 = _mm256_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    __m256d num = _mm256_set_pd(1.1, 1.2, 1.3, 1.4);
    const __m256d d = _mm256_set1_pd(720.0), step = _mm256_set1_pd(0.5), c1 = _mm256_set1_pd(1),
                  c2 = _mm256_set1_pd(2), c3 = _mm256_set1_pd(3), c4 = _mm256_set1_pd(4), c5 = _mm256_set1_pd(5),
                  c6 = _mm256_set1_pd(6), c7 = _mm256_set1_pd(7);
    QUARRIX_DIVISION_LOOP(_mm256_add_pd, _mm256_div_pd)
    const __m256d s = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(s0, s1), _mm256_add_pd(s2, s3)),
                                    _mm256_add_pd(_mm256_add_pd(s4, s5), _mm256_add_pd(s6, s7)));
    return _mm256_cvtsd_f64(s);
}

constexpr long division_trips = 4096;  // 8 division instructions each

__attribute__((noinline, target("avx512f"))) double eight_lane_divisions(long n) {
    __m512d s0 = _mm512_setzero_pd(), s1 = s0, s2 = s0, s3 = s0, s4 = s0, s5 = s0, s6 = s0, s7 = s0;
    __m512d num = _mm512_set_pd(1.1, 1.2, 1.3, 1.4, 1.5, 1.6, 1.7, 1.8);
    const __m512d d = _mm512_set1_pd(720.0), step = _mm512_set1_pd(0.5), c1 = _mm512_set1_pd(1),
                  c2 = _mm512_set1_pd(2), c3 = _mm512_set1_pd(3), c4 = _mm512_set1_pd(4), c5 = _mm512_set1_pd(5),
                  c6 = _mm512_set1_pd(6), c7 = _mm512_set1_pd(7);
    QUARRIX_DIVISION_LOOP(_mm512_add_pd, _mm512_div_pd)
    const __m512d s = _mm512_add_pd(_mm512_add_pd(_mm512_add_pd(s0, s1), _mm512_add_pd(s2, s3)),
                                    _mm512_add_pd(_mm512_add_pd(s4, s5), _mm512_add_pd(s6, s7)));
    return _mm512_cvtsd_f64(s);
}

template <double (*Divisions)(long)>
void BM_Divisions(benchmark::State& state) {
    volatile long trips = division_trips;  // opaque, so that nothing is folded at compile time
    for (auto _ : state) {
        benchmark::DoNotOptimize(Divisions(trips));
    }
    state.SetItemsProcessed(state.iterations() * 8 * division_trips);
}

// ----------------------------------------------------------- registration

bool has_avx2() {
    return (quarrix::supported_cpu_features() & quarrix::feature_avx2) != 0;
}

bool has_avx512() {
    return (quarrix::supported_cpu_features() & quarrix::feature_avx512) != 0;
}

struct Variant {
    const char* name;
    quarrix::series_variant variant;
    bool dispatched;
};

// Every variant of the variant table this processor runs, then the
// dispatched call (the exports' own choice).
std::vector<Variant> variants() {
    std::vector<Variant> list;
    for (const quarrix::variant_entry& entry : quarrix::variant_table()) {
        if (quarrix::variant_runnable(entry)) {
            list.push_back({entry.name, entry.variant, false});
        }
    }
    list.push_back({"dispatched", quarrix::series_variant::scalar_tables, true});
    return list;
}

// A benchmark's name from a format (std::string concatenation trips a
// false -Wrestrict of GCC 12).
std::string name_of(const char* format, const char* variant, int a, int b = -1) {
    char text[96];
    if (b < 0) {
        std::snprintf(text, sizeof text, format, variant, a);
    } else {
        std::snprintf(text, sizeof text, format, variant, a, b);
    }
    return text;
}

constexpr int rout12_sizes[] = {1, 2, 3, 4, 5, 7, 8, 10, 101};
constexpr int orders[] = {0, 1, 2, 5, 10, 15, 20};

double smallest(const std::vector<double>& values) {
    return *std::min_element(values.begin(), values.end());
}

// RegisterBenchmark, every benchmark also reporting the minimum over its
// repetitions.
template <class... Arguments>
benchmark::internal::Benchmark* register_benchmark(const char* name, Arguments&&... arguments) {
    return benchmark::RegisterBenchmark(name, std::forward<Arguments>(arguments)...)
        ->ComputeStatistics("min", smallest);
}

// The exports of this build and, when given, of the baseline, for every N
// of DLL_ROUT12 and DLL_ROUT at N = 3 for every order.
void register_exports() {
    // QUARRIX_EXPORT_LIBRARY_DIR stands for this build's libraries: two
    // builds made alike (tools/build_commit_libraries.sh) then compare.
    const char* exported = std::getenv("QUARRIX_EXPORT_LIBRARY_DIR");
    std::vector<std::pair<std::string, Exports>> builds = {
        {"export", exports_in(exported != nullptr ? exported : QUARRIX_BUILD_LIBRARY_DIR)}};
    if (const char* baseline = std::getenv("QUARRIX_BASELINE_LIBRARY_DIR")) {
        builds.push_back({"baseline", exports_in(baseline)});
    }
    for (const auto& [name, e] : builds) {
        if (e.rout12 == nullptr || e.rout == nullptr) {
            std::fprintf(stderr, "dll_rout_benchmark: no %s libraries loaded\n", name.c_str());
            continue;
        }
        for (const int n : rout12_sizes) {
            register_benchmark(name_of("DLL_ROUT12/%s/%d", name.c_str(), n).c_str(), BM_Rout12Export, e.rout12)
                ->Arg(n);
        }
        for (const int m : orders) {
            register_benchmark(name_of("DLL_ROUT/%s/%d/%d", name.c_str(), 3, m).c_str(), BM_RoutExport, e.rout)
                ->Args({3, m})
                ->Unit(benchmark::kMicrosecond);
        }
    }
}

void register_all() {
    register_exports();
    for (const int n : rout12_sizes) {
        register_benchmark(name_of("DLL_ROUT12/%s/%d", "straightforward", n).c_str(), BM_Rout12Straightforward)
            ->Arg(n);
        for (const Variant& v : variants()) {
            register_benchmark(name_of("DLL_ROUT12/%s/%d", v.name, n).c_str(), BM_Rout12, v.variant,
                                         v.dispatched)
                ->Arg(n);
        }
    }
    for (const int n : {3, 101}) {
        for (const int m : orders) {
            for (const Variant& v : variants()) {
                register_benchmark(name_of("DLL_ROUT/%s/%d/%d", v.name, n, m).c_str(), BM_Rout, v.variant,
                                             v.dispatched)
                    ->Args({n, m})
                    ->Unit(benchmark::kMicrosecond);
            }
            register_benchmark(name_of("DLL_ROUT/%s/%d/%d", "literal", n, m).c_str(), BM_RoutLiteral)
                ->Args({n, m})
                ->Unit(benchmark::kMicrosecond);
        }
    }
    for (const int m : {5, 10, 20}) {
        register_benchmark(name_of("DLL_ROUT/%s/%d/%d", "straightforward", 3, m).c_str(),
                                     BM_RoutStraightforward)
            ->Args({3, m})
            ->Unit(benchmark::kMicrosecond)
            ->Iterations(2);
    }
    register_benchmark("divisions/divsd", BM_Divisions<scalar_divisions>);
    register_benchmark("divisions/divpd", BM_Divisions<two_lane_divisions>);
    if (has_avx2()) {
        register_benchmark("divisions/vdivpd", BM_Divisions<four_lane_divisions>);
    }
    if (has_avx512()) {
        register_benchmark("divisions/vdivpd-zmm", BM_Divisions<eight_lane_divisions>);
    }
}

// The console output plus the tables of ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // One run per benchmark, or with --benchmark_repetitions the
            // smallest (these machines are shared: the minimum is the
            // run least disturbed).
            if ((run.run_type == Run::RT_Iteration && !times_.count(run.run_name.function_name)) ||
                run.aggregate_name == "min") {
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
                units_[run.run_name.function_name] = run.time_unit;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        print_rout12_table();
        print_rout_table();
        print_division_floors();
    }

private:
    // The columns of one table: a heading and the benchmark name of a row.
    struct column {
        std::string heading;
        std::function<std::string(int, int)> name;  // (N, M) -> benchmark name
    };

    // A table's heading row and rule: the key columns, one column each, the ratios.
    static void print_heading(const std::vector<const char*>& keys, const std::vector<column>& columns,
                              const std::vector<const char*>& ratios) {
        std::printf("|");
        for (const char* key : keys) {
            std::printf(" %s |", key);
        }
        for (const column& c : columns) {
            std::printf(" %s |", c.heading.c_str());
        }
        for (const char* ratio : ratios) {
            std::printf(" %s |", ratio);
        }
        std::printf("\n|");
        for (std::size_t i = 0; i < keys.size() + columns.size() + ratios.size(); ++i) {
            std::printf("---|");
        }
        std::printf("\n");
    }

    std::vector<column> rout12_columns() const {
        std::vector<column> columns;
        for (const char* build : {"straightforward", "export", "baseline"}) {
            columns.push_back({build, [build](int n, int) { return name_of("DLL_ROUT12/%s/%d", build, n); }});
        }
        for (const Variant& v : variants()) {
            const char* variant = v.name;
            columns.push_back({variant, [variant](int n, int) { return name_of("DLL_ROUT12/%s/%d", variant, n); }});
        }
        return columns;
    }

    void print_rout12_table() const {
        std::printf("\nDLL_ROUT12 (ns per call; straightforward = the steps with glibc's exp; export = this "
                    "build's library, baseline = QUARRIX_BASELINE_LIBRARY_DIR's; the variants called in the "
                    "core)\n\n");
        const std::vector<column> columns = rout12_columns();
        print_heading({"N"}, columns, {"straightforward / export", "baseline / export"});
        for (const int n : rout12_sizes) {
            std::printf("| %d |", n);
            for (const column& c : columns) {
                std::printf(" %s |", optional(ns(c.name(n, 0)), "%.1f").c_str());
            }
            const double exported = ns(name_of("DLL_ROUT12/%s/%d", "export", n));
            std::printf(" %s | %s |\n",
                        optional(ns(name_of("DLL_ROUT12/%s/%d", "straightforward", n)) / exported, "%.2f").c_str(),
                        optional(ns(name_of("DLL_ROUT12/%s/%d", "baseline", n)) / exported, "%.2f").c_str());
        }
    }

    void print_rout_table() const {
        std::printf("\nDLL_ROUT (us per call; literal = FN once per order in each P1FN, straightforward = FN "
                    "for every term; the exports at N = 3)\n\n");
        std::vector<column> columns;
        for (const char* build : {"straightforward", "literal", "export", "baseline"}) {
            columns.push_back({build, [build](int n, int m) { return name_of("DLL_ROUT/%s/%d/%d", build, n, m); }});
        }
        for (const Variant& v : variants()) {
            const char* variant = v.name;
            columns.push_back(
                {variant, [variant](int n, int m) { return name_of("DLL_ROUT/%s/%d/%d", variant, n, m); }});
        }
        print_heading({"N", "M"}, columns,
                      {"literal / dispatched", "straightforward / dispatched", "baseline / export"});
        for (const int n : {3, 101}) {
            for (const int m : orders) {
                std::printf("| %d | %d |", n, m);
                for (const column& c : columns) {
                    std::printf(" %s |", optional(us(c.name(n, m)), "%.2f").c_str());
                }
                const auto at = [n, m](const char* build) { return name_of("DLL_ROUT/%s/%d/%d", build, n, m); };
                const double dispatched = us(at("dispatched"));
                std::printf(" %s | %s | %s |\n", optional(us(at("literal")) / dispatched, "%.0f").c_str(),
                            optional(us(at("straightforward")) / dispatched, "%.0f").c_str(),
                            optional(us(at("baseline")) / us(at("export")), "%.2f").c_str());
            }
        }
    }

    void print_division_floors() const {
        const long divisions = 2 * series_divisions(20);
        std::printf("\nDivision floors at M = 20, N = 3: %ld divisions (FSUM and coefficient terms of two "
                    "components); at full lanes every instruction divides LANES of them, the blocking issues "
                    "the counts given (padding lanes included; eight lanes: both components in one vector, "
                    "FSUM's fused quotients excluded)\n\n",
                    divisions);
        std::printf("| lanes | ns per division instruction | floor at full lanes (us) | instructions issued | "
                    "floor of the blocking (us) | variant (us) | variant / floor of the blocking |\n");
        std::printf("|---|---|---|---|---|---|---|\n");
        floor_row(1, "divisions/divsd", "scalar", divisions, 2 * series_divisions(20));
        floor_row(2, "divisions/divpd", "sse2", divisions, 2 * issued_divisions(20, 2, false));
        floor_row(4, "divisions/vdivpd", "avx2", divisions, 2 * issued_divisions(20, 4, false));
        // Eight lanes hold both components, four orders of each: one
        // instruction divides for both.
        floor_row(8, "divisions/vdivpd-zmm", "avx512", divisions, issued_divisions(20, 4, true));
    }

    void floor_row(int lanes, const std::string& division, const char* variant, long divisions, long issued) const {
        const double per_instruction = ns(division) / (8.0 * division_trips);
        if (std::isnan(per_instruction)) {
            return;
        }
        const double full = per_instruction * static_cast<double>(divisions) / lanes / 1e3;
        const double blocking = per_instruction * static_cast<double>(issued) / 1e3;
        const double time = us(name_of("DLL_ROUT/%s/%d/%d", variant, 3, 20));
        std::printf("| %d | %.3f | %.1f | %ld | %.1f | %s | %s |\n", lanes, per_instruction, full, issued, blocking,
                    optional(time, "%.1f").c_str(), optional(time / blocking, "%.2f").c_str());
    }

    double ns(const std::string& name) const {
        const auto it = times_.find(name);
        if (it == times_.end()) {
            return NAN;
        }
        return it->second * benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
               benchmark::GetTimeUnitMultiplier(units_.at(name));
    }
    double us(const std::string& name) const { return ns(name) / 1e3; }

    static std::string optional(double value, const char* format) {
        if (std::isnan(value)) {
            return "-";
        }
        if (value >= 1000.0) {
            format = "%.0f";  // the straightforward evaluation's milliseconds need no decimals
        }
        char text[32];
        std::snprintf(text, sizeof text, format, value);
        return text;
    }

    std::map<std::string, double> times_;
    std::map<std::string, benchmark::TimeUnit> units_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    register_all();
    std::printf("instruction set in use: %s\n", quarrix::cpu_features_name(quarrix::active_cpu_features()));
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
