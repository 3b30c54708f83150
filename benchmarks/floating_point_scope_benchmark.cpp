// What the exports' floating-point scope costs, side by side in one run:
// DLL_ROUT12 through the shared library (scope included) against the same
// evaluation called in the core directly (no scope), at N = 1 and 101, the
// scope alone (save, set, restore), and the MXCSR and x87 instructions it
// is made of.
//
//   floating_point_scope_benchmark QUARRIX1_2_LIBRARY
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>


#include "floating_point_scope.hpp"
#include "quarrix/Quarrix1_2.h"
#include "core/convolution/dll_rout.hpp"
#include "quarrix/quarrix_loader.h"

namespace {

DLL_ROUT12_FN exported_rout12 = nullptr;

struct Components {
    double A[101], B[101], C[101];
    Components() {
        for (int i = 0; i < 101; ++i) {
            A[i] = 1.0 + i / 8.0;
            B[i] = 1.0 + i / 64.0;
            C[i] = 1.5 - i / 128.0;
        }
    }
};
const Components inputs;

void BM_Exported(benchmark::State& state) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    const double X = 1.25;
    double res = 0.0;
    for (auto _ : state) {
        exported_rout12(&N, inputs.A, inputs.B, inputs.C, &X, nullptr, &res);
        benchmark::DoNotOptimize(res);
    }
}

void BM_CoreWithoutScope(benchmark::State& state) {
    const auto N = static_cast<std::int32_t>(state.range(0));
    const double X = 1.25;
    double res = 0.0;
    for (auto _ : state) {
        quarrix::dll_rout12_product(N, inputs.A, inputs.B, inputs.C, X, &res);
        benchmark::DoNotOptimize(res);
    }
}

// The scope alone, entered from the default state and from a host state
// (Delphi's MXCSR, invalid, divide-by-zero and overflow unmasked) that it
// must change and restore.
void BM_ScopeAlone(benchmark::State& state) {
    const std::uint32_t own = quarrix::dll::read_mxcsr();
    const std::uint32_t host = state.range(0) == 0 ? quarrix::dll::default_mxcsr : 0x1900u;
    quarrix::dll::write_mxcsr(host);
    for (auto _ : state) {
        const quarrix::dll::floating_point_scope scope;
        benchmark::ClobberMemory();
    }
    quarrix::dll::write_mxcsr(own);
}

// The instructions the scope is built from, each alone: reading MXCSR,
// loading a value that differs from the current one only in a sticky flag
// (what leaving costs a caller in the default state), and loading one
// that differs in a control bit (the rounding mode).
void BM_ReadMxcsr(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(quarrix::dll::read_mxcsr());
    }
}

void BM_LoadMxcsr(benchmark::State& state) {
    const std::uint32_t own = quarrix::dll::read_mxcsr();
    const std::uint32_t toggled_bit = state.range(0) == 0 ? 0x0020u : 0x2000u;  // inexact flag; round down
    std::uint32_t value = quarrix::dll::default_mxcsr;
    for (auto _ : state) {
        value ^= toggled_bit;
        quarrix::dll::write_mxcsr(value);
    }
    quarrix::dll::write_mxcsr(own);
}

// The x87 instructions of the 32-bit scope (measured here in 64-bit code,
// where the x87 unit is the same): loading a control word equal to the
// current one or one that differs in the precision (MSVC's 0x027f against
// FNINIT's 0x037f), and reading the status word.
void BM_LoadX87Control(benchmark::State& state) {
    std::uint16_t own;
    asm volatile("fnstcw %0" : "=m"(own) : : "memory");
    std::uint16_t value = 0x037f;
    const std::uint16_t toggled_bits = state.range(0) == 0 ? 0x0000 : 0x0100;
    for (auto _ : state) {
        value ^= toggled_bits;
        asm volatile("fldcw %0" : : "m"(value) : "memory");
    }
    asm volatile("fldcw %0" : : "m"(own) : "memory");
}

void BM_ReadX87Status(benchmark::State& state) {
    for (auto _ : state) {
        std::uint16_t value;
        asm volatile("fnstsw %0" : "=m"(value) : : "memory");
        benchmark::DoNotOptimize(value);
    }
}

BENCHMARK(BM_ReadMxcsr)->Name("STMXCSR alone");
BENCHMARK(BM_LoadX87Control)->Name("FLDCW alone/0 the same word, 1 the precision changes")->Arg(0)->Arg(1);
BENCHMARK(BM_ReadX87Status)->Name("FNSTSW alone");
BENCHMARK(BM_LoadMxcsr)->Name("LDMXCSR alone/0 a sticky flag changes, 1 the rounding mode changes")->Arg(0)->Arg(1);
BENCHMARK(BM_Exported)->Name("DLL_ROUT12/exported (scope)")->Arg(1)->Arg(101);
BENCHMARK(BM_CoreWithoutScope)->Name("DLL_ROUT12/core (no scope)")->Arg(1)->Arg(101);
BENCHMARK(BM_ScopeAlone)->Name("floating_point_scope alone/0 default state, 1 host state to change")->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s QUARRIX1_2_LIBRARY [benchmark options]\n", argv[0]);
        return 2;
    }
    char reason[512];
    exported_rout12 = reinterpret_cast<DLL_ROUT12_FN>(quarrix_load_routine(argv[1], "DLL_ROUT12", reason, sizeof reason));
    if (exported_rout12 == nullptr) {
        std::fprintf(stderr, "cannot load DLL_ROUT12 from %s: %s\n", argv[1], reason);
        return 2;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
