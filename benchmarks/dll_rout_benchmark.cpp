// DLL_ROUT and DLL_ROUT12 timed side by side: the fast evaluation that the
// library exports, the literal one it is tested against (FN once per order
// within each P1FN call), and for DLL_ROUT also the straightforward one
// (FN evaluated anew for every term).  After the runs a table gives the
// ratios.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <map>
#include <string>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/core/coefficients.hpp"
#include "quarrix/core/dll_rout.hpp"
#include "quarrix/core/ipow.hpp"
#include "quarrix/core/p1fn.hpp"

namespace {

struct Inputs {
    std::array<double, 101> A, B, C;
    double W = 0.75;
    double X = 1.25;
};

Inputs make_inputs() {
    Inputs in;
    for (int i = 0; i < 101; ++i) {
        in.A[i] = 0.9 + 0.05 * i;
        in.B[i] = 1.1 + 0.004 * i;
        in.C[i] = 1.2 - 0.003 * i;
    }
    return in;
}

const Inputs inputs = make_inputs();

// DLL_ROUT with FN evaluated for every term of every P1FN: the evaluation
// as the steps read, before any reuse.
double straightforward(std::int32_t N, std::int32_t M, std::int32_t K1, std::int32_t K2) {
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

template <bool Fast>
void BM_DllRout(benchmark::State& state) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    const auto M = static_cast<std::int32_t>(state.range(1));
    for (auto _ : state) {
        double res;
        if (Fast) {
            quarrix::dll_rout_fast(N, inputs.A.data(), inputs.B.data(), inputs.C.data(), inputs.W, inputs.X, M, 1,
                                      2, &res);
        } else {
            quarrix::dll_rout_literal(N, inputs.A.data(), inputs.B.data(), inputs.C.data(), inputs.W, inputs.X, M,
                                         1, 2, &res);
        }
        benchmark::DoNotOptimize(res);
    }
}

void BM_DllRoutStraightforward(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(straightforward(static_cast<std::int32_t>(state.range(0)),
                                                 static_cast<std::int32_t>(state.range(1)), 1, 2));
    }
}

void BM_DllRout12(benchmark::State& state) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        double res;
        double P;
        double PROD = 1.0;
        for (std::int32_t I = 1; I <= N; ++I) {
            quarrix::GAUSSP0(inputs.A[I - 1], inputs.B[I - 1], inputs.C[I - 1], inputs.X, P);
            PROD = PROD * P;
        }
        res = PROD;
        benchmark::DoNotOptimize(res);
    }
}

// The machine's rate for the operation mix that dominates the series
// tables: terms ((x D) / F) + s, independent sums side by side as in the
// fast evaluation.  Its time per operation, times the unavoidable count,
// is what the fast evaluation is measured against.
constexpr int reference_terms = 150000;

void BM_ReferenceTerms(benchmark::State& state) {
    double x[64], sum[16] = {};
    for (int i = 0; i < 64; ++i) {
        x[i] = 1.0 + i / 64.0;
    }
    double D = 3.25, F = 7.0;
    benchmark::DoNotOptimize(D);
    benchmark::DoNotOptimize(F);
    for (auto _ : state) {
        for (int i = 0; i < reference_terms; ++i) {
            sum[i & 15] = ((x[i & 63] * D) / F) + sum[i & 15];
        }
        benchmark::DoNotOptimize(sum);
    }
}

void convolution_arguments(benchmark::internal::Benchmark* b) {
    for (const int n : {3, 101}) {
        for (const int m : {0, 1, 2, 5, 10, 15, 20}) {
            b->Args({n, m});
        }
    }
}

BENCHMARK(BM_DllRout<true>)->Name("DLL_ROUT/fast")->Apply(convolution_arguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DllRout<false>)->Name("DLL_ROUT/literal")->Apply(convolution_arguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DllRoutStraightforward)
    ->Name("DLL_ROUT/straightforward")
    ->Args({3, 5})
    ->Args({3, 10})
    ->Args({3, 20})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2);
BENCHMARK(BM_ReferenceTerms)->Name("reference/150000 terms ((x D) / F) + s")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DllRout12)->Name("DLL_ROUT12")->Arg(1)->Arg(10)->Arg(101)->Unit(benchmark::kMicrosecond);

// The console output plus the table of ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\n| N | M | literal (us) | fast (us) | literal / fast | straightforward / fast |\n");
        std::printf("|---|---|---|---|---|---|\n");
        for (const int n : {3, 101}) {
            for (const int m : {0, 1, 2, 5, 10, 15, 20}) {
                const double fast = times_[key("fast", n, m, "")];
                const double literal = times_[key("literal", n, m, "")];
                const auto straight = times_.find(key("straightforward", n, m, "/iterations:2"));
                char straight_ratio[32] = "";
                if (straight != times_.end()) {
                    std::snprintf(straight_ratio, sizeof straight_ratio, "%.0f", straight->second / fast);
                }
                std::printf("| %d | %d | %.2f | %.2f | %.0f | %s |\n", n, m, literal, fast, literal / fast,
                            straight_ratio);
            }
        }
        // tools/count_series_operations.py 20: rounded operations that the
        // stated order cannot avoid for the two components' tables.
        constexpr double unavoidable_at_20 = 451794.0;
        const double per_operation = times_["reference/150000 terms ((x D) / F) + s"] / (3.0 * reference_terms);
        const double floor_time = unavoidable_at_20 * per_operation;
        std::printf("\nM = 20, N = 3: %.0f unavoidable rounded operations at %.3f ns each = %.1f us; "
                    "the fast evaluation takes %.1f us, %.2f times that\n",
                    unavoidable_at_20, 1e3 * per_operation, floor_time, times_[key("fast", 3, 20, "")],
                    times_[key("fast", 3, 20, "")] / floor_time);
    }

private:
    static std::string key(const char* variant, int n, int m, const char* suffix) {
        char text[96];
        std::snprintf(text, sizeof text, "DLL_ROUT/%s/%d/%d%s", variant, n, m, suffix);
        return text;
    }

    std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
