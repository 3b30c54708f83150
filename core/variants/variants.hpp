// The variant table: the one place that decides which evaluation runs.
//
// Every variant gives the same bits (each lane applies exactly the scalar
// binary64 operations; the exponential is correctly rounded with or
// without FMA); the choice changes only the speed.  The table lists every
// variant this build has, with its name, its width and the evaluations it
// brings; the exports, the tests and the benchmarks all take it from here.
//
//   scalar   the scalar tables (core/series/series_scalar.hpp, core/coefficients/coefficients_scalar.hpp)
//   sse2     two binary64 lanes, every x86 target (core/variants/lanes_sse2.cpp)
//   avx2     four lanes, x86 with AVX2 (core/variants/lanes_avx2.cpp)
//   avx512   eight lanes, x86 with AVX-512 F, DQ, VL
//            (core/variants/lanes_avx512.cpp)
//
// What the processor and the operating system support is asked once
// (core/variants/cpu_features.hpp); QUARRIX_ISA may lower the choice.
#pragma once

#include <cstdint>
#include <span>

#include "core/variants/cpu_features.hpp"

namespace quarrix {

enum class series_variant { scalar_tables, sse2_lanes, avx2_lanes, avx512_lanes };

struct variant_entry {
    series_variant variant;
    const char* name;       // "scalar", "sse2", "avx2", "avx512"
    int lanes;              // binary64 values per instruction
    int required_features;  // cpu_feature bits the processor must have
    // Q[J] = P1FN(J) for J = 0..M.
    void (*series_coefficients)(std::int32_t M, double A, double B, double C, double X, double* Q);
    // The same for two components (A[0], B[0], C[0]) and (A[1], B[1], C[1])
    // into Q1 and Q2: with AVX-512 both in one pass, four lanes each.
    void (*series_coefficient_pairs)(std::int32_t M, const double* A, const double* B, const double* C, double X,
                                     double* Q1, double* Q2);
    // DLL_ROUT12's product ((1.0 P(1)) P(2)) ... P(N).
    double (*product_of_coefficients)(std::int32_t N, const double* A, const double* B, const double* C, double X);
    // DLL_ROUT's phases 1 and 2: the product of every P0 but K1's and K2's.
    double (*product_of_others)(std::int32_t N, const double* A, const double* B, const double* C, double X,
                                std::int32_t K1, std::int32_t K2);
    // DLL_ROUT12's coefficients of COUNT <= coefficient_stream_capacity
    // components, each with its own X: P[k] = P(A[k], B[k], C[k], X[k]).
    void (*coefficient_stream)(std::int32_t count, const double* A, const double* B, const double* C,
                               const double* X, double* P);
};

// Every variant of this build, narrowest first.
std::span<const variant_entry> variant_table();

// The entry of VARIANT.
const variant_entry& variant_of(series_variant variant);

// Whether this processor can run VARIANT (whatever QUARRIX_ISA says).
bool variant_runnable(const variant_entry& entry);

// The widest variant the processor offers, as QUARRIX_ISA may lower it:
// the exports' coefficients run in it.
series_variant active_series_variant();

// The variant the exported routine takes for the series tables of order
// M: the scalar tables below order 4, where the lanes' set-up costs more
// than their sums save, else active_series_variant().
series_variant series_variant_for(std::int32_t M);

// The variant's name, as the table gives it.
const char* series_variant_name(series_variant variant);

}  // namespace quarrix
