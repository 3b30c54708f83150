// The binary64 series tables as the libraries call them: P1FN of every
// order of one component at once, in the variant the variant table gives
// (core/variants/variants.hpp), every variant with the same bits.
#pragma once

#include <cstdint>

#include "core/series/series_scalar.hpp"
#include "core/variants/variants.hpp"

namespace quarrix {

// Q[J] = P1FN(J, A, B, C, X) for J = 0..M, 0 <= M <= max_order, bit for
// bit, in binary64 with the generated constant tables.  Q must hold M + 1
// values.  No allocation: the working tables live on the stack (a whole
// DLL_ROUT call at M = 20 uses about 70 KB, 140 KB when the eight lanes
// form both components' tables in one pass; tests/entry_points/
// stack_usage_test.cpp measures it).  The sums run in the lanes
// series_variant_for(M) gives (the scalar tables below order 4); every
// variant gives the same bits.
void fast_series_coefficients(std::int32_t M, double A, double B, double C, double X, double* Q);

// fast_series_coefficients in the given variant (core/variants/variants.hpp).
void series_coefficients_with(series_variant variant, std::int32_t M, double A, double B, double C, double X,
                              double* Q);

// The constant tables the binary64 evaluation uses.
const generic::series_constants<double>& series_binary64_constants();

}  // namespace quarrix
