// The evaluator of the mathematics side by side in one run with what it
// stands beside: the legacy fast path (dll_rout_fast, what DLL_ROUT runs)
// and the 100-digit reference (the only way to the mathematics before),
// for DLL_ROUT at M = 0, 5, 10, 20 with N = 3 and for DLL_ROUT12 at
// N = 1, 3, 101; and the evaluator's wide precision alone, what a call
// costs when double-double's bound falls short.  The inputs are the
// benchmark's usual components (Z from 4 to 6) and, for DLL_ROUT, a hard
// set: a component at Z = 20 and one in the low-Z corner (B^2 X / C = 0.1).
// After the runs a table gives the evaluator's cost in units of the fast
// path's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "benchmark_inputs.hpp"
#include "benchmark_ratios.hpp"
#include "core/convolution/dll_rout.hpp"
#include "math/double_double.hpp"
#include "math/evaluate.hpp"
#include "math/mathematics.hpp"
#include "math/wide.hpp"
#include "reference/reference.hpp"

namespace {

using quarrix::benchmarks::inputs;

const inputs usual = quarrix::benchmarks::usual_inputs();
const inputs hard = quarrix::benchmarks::hard_inputs();

enum class evaluation { fast_path, mathematics, wide, reference };

// One call C (DLL_ROUT12 or DLL_ROUT, as C.convolution says) by HOW.
double evaluate(evaluation how, const quarrix::reference::call& c) {
    namespace m = quarrix::mathematics;
    double res = 0.0;
    switch (how) {
        case evaluation::fast_path:
            if (c.convolution) {
                quarrix::dll_rout_fast(c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2, &res);
            } else {
                quarrix::dll_rout12_product(c.N, c.A, c.B, c.C, c.X, &res);
            }
            return res;
        case evaluation::mathematics:
            return (c.convolution ? m::evaluate_dll_rout(c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2)
                                  : m::evaluate_dll_rout12(c.N, c.A, c.B, c.C, c.X))
                .value;
        case evaluation::wide:
            return static_cast<double>(
                (c.convolution ? m::dll_rout<m::wide_real>(c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2)
                               : m::dll_rout12<m::wide_real>(c.N, c.A, c.B, c.C, c.X))
                    .value);
        case evaluation::reference:
            return quarrix::reference::mathematics_value(c);
    }
    return res;
}

quarrix::reference::call call_of(const inputs& in, bool convolution, std::int32_t N, std::int32_t M) {
    quarrix::reference::call c;
    c.convolution = convolution;
    c.N = N, c.A = in.A.data(), c.B = in.B.data(), c.C = in.C.data();
    c.W = in.W, c.X = in.X, c.M = M, c.K1 = 1, c.K2 = 2;
    return c;
}

// DLL_ROUT at N = 3 and M = the argument.
void BM_Rout(benchmark::State& state, evaluation how, const inputs* in) {
    const quarrix::reference::call c = call_of(*in, true, 3, static_cast<std::int32_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(how, c));
    }
}

// DLL_ROUT12 at N = the argument.
void BM_Rout12(benchmark::State& state, evaluation how) {
    const quarrix::reference::call c = call_of(usual, false, static_cast<std::int32_t>(state.range(0)), 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(evaluate(how, c));
    }
}

void register_all() {
    const std::pair<const char*, evaluation> kinds[] = {{"fast_path", evaluation::fast_path},
                                                        {"mathematics", evaluation::mathematics},
                                                        {"wide", evaluation::wide},
                                                        {"reference", evaluation::reference}};
    for (const auto& [kind, how] : kinds) {
        for (const auto& [set, in] : {std::pair<const char*, const inputs*>{"usual", &usual}, {"hard", &hard}}) {
            auto* b = benchmark::RegisterBenchmark((std::string("rout_") + set + ":" + kind).c_str(),
                                                   [how = how, in = in](benchmark::State& s) { BM_Rout(s, how, in); });
            b->Arg(0)->Arg(5)->Arg(10)->Arg(20)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", quarrix::benchmarks::minimum);
            if (how == evaluation::reference) {
                b->Iterations(2);
            }
        }
        auto* b = benchmark::RegisterBenchmark((std::string("rout12:") + kind).c_str(),
                                               [how = how](benchmark::State& s) { BM_Rout12(s, how); });
        b->Arg(1)->Arg(3)->Arg(101)->Unit(benchmark::kMicrosecond)->ComputeStatistics("min", quarrix::benchmarks::minimum);
        if (how == evaluation::reference) {
            b->Iterations(2);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    register_all();
    benchmark::Initialize(&argc, argv);
    quarrix::benchmarks::ratio_reporter reporter(
        "fast_path", "The evaluator of the mathematics in units of the fast path (same inputs, this run):");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}
