// The core's correctly rounded exponential against the C library's, over
// arguments typical of the Bessel functions (|x| up to a few hundred) and
// over the whole range.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "quarrix/core/exp.hpp"

namespace {

std::vector<double> arguments(double low, double high) {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> uniform(low, high);
    std::vector<double> xs(4096);
    for (double& x : xs) {
        x = uniform(random);
    }
    return xs;
}

template <double (*Exp)(double)>
void run(benchmark::State& state, double low, double high) {
    const std::vector<double> xs = arguments(low, high);
    for (auto _ : state) {
        double sum = 0.0;
        for (const double x : xs) {
            sum += Exp(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

double c_library_exp(double x) { return std::exp(x); }

void BM_QuarrixExp(benchmark::State& state) { run<quarrix::correctly_rounded_exp>(state, -40.0, 40.0); }
void BM_CLibraryExp(benchmark::State& state) { run<c_library_exp>(state, -40.0, 40.0); }
void BM_QuarrixExpWholeRange(benchmark::State& state) { run<quarrix::correctly_rounded_exp>(state, -700.0, 700.0); }
void BM_CLibraryExpWholeRange(benchmark::State& state) { run<c_library_exp>(state, -700.0, 700.0); }
void BM_QuarrixExpPrecisePath(benchmark::State& state) { run<quarrix::exp_detail::precise_path>(state, -40.0, 40.0); }

BENCHMARK(BM_QuarrixExp);
BENCHMARK(BM_CLibraryExp);
BENCHMARK(BM_QuarrixExpWholeRange);
BENCHMARK(BM_CLibraryExpWholeRange);
BENCHMARK(BM_QuarrixExpPrecisePath);

}  // namespace

BENCHMARK_MAIN();
