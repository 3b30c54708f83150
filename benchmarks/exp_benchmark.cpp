// The core's correctly rounded exponential against the C library's, side by
// side over arguments typical of the Bessel functions (|x| up to 40) and
// over the whole range: the dispatched call, each quick-path variant, and
// the precise path alone; and the latency of the dispatched call and
// glibc's, each call waiting for the one before.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <utility>
#include <random>
#include <vector>

#include "core/variants/cpu_features.hpp"
#include "core/exp/exp.hpp"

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

void run(benchmark::State& state, double (*exp)(double), double low, double high) {
    const std::vector<double> xs = arguments(low, high);
    for (auto _ : state) {
        double sum = 0.0;
        for (const double x : xs) {
            sum += exp(x);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

// The latency: each argument depends on the previous result (scaled far
// below the argument, so that every call still sees about the argument of
// the table), as in a chain of dependent coefficients.
void run_dependent(benchmark::State& state, double (*exp)(double), double low, double high) {
    const std::vector<double> xs = arguments(low, high);
    double carried = 0.0;
    for (auto _ : state) {
        for (const double x : xs) {
            carried = exp(x + carried) * 0x1p-1000;
        }
        benchmark::DoNotOptimize(carried);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(xs.size()));
}

double c_library_exp(double x) { return std::exp(x); }

struct exp_variant {
    const char* name;
    double (*exp)(double);
};

void register_all() {
    const bool has_fma = (quarrix::supported_cpu_features() & quarrix::feature_fma) != 0;
    const exp_variant variants[] = {
        {"glibc exp", c_library_exp},
        {"quarrix exp (dispatched)", quarrix::correctly_rounded_exp},
        {"quarrix exp without FMA", quarrix::exp_detail::exp_without_fma},
        {"quarrix exp with FMA", has_fma ? quarrix::exp_detail::exp_with_fma : nullptr},
        {"quarrix precise path alone", quarrix::exp_detail::precise_path},
    };
    for (const auto& [low, high] : {std::pair{-40.0, 40.0}, std::pair{-700.0, 700.0}}) {
        for (const exp_variant& variant : variants) {
            if (variant.exp == nullptr) {
                continue;
            }
            char name[96];
            std::snprintf(name, sizeof name, "%s [%g, %g]", variant.name, low, high);
            benchmark::RegisterBenchmark(name, [=](benchmark::State& state) { run(state, variant.exp, low, high); });
        }
    }
    for (const exp_variant& variant : {variants[0], variants[1]}) {
        char name[96];
        std::snprintf(name, sizeof name, "%s, dependent calls [-40, 40]", variant.name);
        benchmark::RegisterBenchmark(name, [=](benchmark::State& state) { run_dependent(state, variant.exp, -40, 40); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    register_all();
    std::printf("exponential variant in use: %s\n", quarrix::cpu_features_name(quarrix::active_cpu_features()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
