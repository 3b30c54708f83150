// The gradient of the mathematics beside the value alone, in one run: for
// DLL_ROUT with N = 3 at M = 0, 5, 10, 20 (the usual components and a hard
// set: Z = 20 and the low-Z corner) and for DLL_ROUT12 at N = 1, 3, 10,
// 101; the table after the runs gives the gradient's cost in units of the
// value's.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "benchmark_inputs.hpp"
#include "benchmark_ratios.hpp"
#include "math/mathematics.hpp"

namespace {

using quarrix::benchmarks::inputs;
namespace m = quarrix::mathematics;

// Both sets are built once before main, outside the timed loops, and live until the program ends,
// so the registered benchmarks can keep pointers to them.
const inputs usual = quarrix::benchmarks::usual_inputs();
const inputs hard = quarrix::benchmarks::hard_inputs();

// Times one call per iteration with N = 3, K1 = 1 and K2 = 2; M comes from the benchmark's
// argument. The gradient flag is fixed for a whole run, so each run times one kind of call.
void BM_Rout(benchmark::State& state, bool gradient, const inputs* in) {
    const auto M = static_cast<std::int32_t>(state.range(0));
    // Allocated once ahead of the loop and overwritten by each call, so the allocation is not part
    // of the measured time.
    auto g = std::make_unique<m::gradient>();
    for (auto _ : state) {
        if (gradient) {
            m::gradient_dll_rout(3, in->A.data(), in->B.data(), in->C.data(), in->W, in->X, M, 1, 2, *g);
            benchmark::DoNotOptimize(g->dX.value);
        } else {
            benchmark::DoNotOptimize(
                m::evaluate_dll_rout(3, in->A.data(), in->B.data(), in->C.data(), in->W, in->X, M, 1, 2).value);
        }
    }
}

// Reads the first N components of the usual set, so that set must hold at least 101 of them for
// the largest argument registered.
void BM_Rout12(benchmark::State& state, bool gradient) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    auto g = std::make_unique<m::gradient>();
    for (auto _ : state) {
        if (gradient) {
            m::gradient_dll_rout12(N, usual.A.data(), usual.B.data(), usual.C.data(), usual.X, *g);
            benchmark::DoNotOptimize(g->dX.value);
        } else {
            benchmark::DoNotOptimize(
                m::evaluate_dll_rout12(N, usual.A.data(), usual.B.data(), usual.C.data(), usual.X).value);
        }
    }
}

void register_all() {
    // Names end in the kind, as in "rout_hard:gradient" or "rout12:value". The text "value" must
    // stay the same as the baseline given to the reporter in main.
    for (const auto& [kind, gradient] : {std::pair<const char*, bool>{"value", false}, {"gradient", true}}) {
        for (const auto& [set, in] : {std::pair<const char*, const inputs*>{"usual", &usual}, {"hard", &hard}}) {
            // The init-captures copy the flag and the pointer, because the lambda runs after
            // register_all has returned.
            benchmark::RegisterBenchmark((std::string("rout_") + set + ":" + kind).c_str(),
                                         [gradient = gradient, in = in](benchmark::State& s) { BM_Rout(s, gradient, in); })
                ->Arg(0)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond)
                ->ComputeStatistics("min", quarrix::benchmarks::minimum);
        }
        benchmark::RegisterBenchmark((std::string("rout12:") + kind).c_str(),
                                     [gradient = gradient](benchmark::State& s) { BM_Rout12(s, gradient); })
            ->Arg(1)->Arg(3)->Arg(10)->Arg(101)->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min", quarrix::benchmarks::minimum);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Registration must come before RunSpecifiedBenchmarks, which runs only what is registered by
    // then.
    register_all();
    benchmark::Initialize(&argc, argv);
    quarrix::benchmarks::ratio_reporter reporter("value",
                                                 "The gradient in units of the value alone (same inputs, this run):");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
