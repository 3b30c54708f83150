// The evaluations behind the two exports, in binary64 (docs/dll_rout.md
// walks through the phases):
//
//   dll_rout_literal    DLL_ROUT's four phases as written: the P0 table, the
//                       product of the others, P1FN for every order and
//                       both components, the integrated convolution.  Slow
//                       (about 0.2 s at M = 20) and auditable step by step;
//                       the reference.
//   dll_rout_fast       the same phases with the series tables of each
//                       component formed at once (core/series/series_scalar.hpp): the
//                       coefficients in the processor's lanes, the series
//                       tables in lanes from order 4 (core/series/series_lanes.hpp),
//                       both as the variant table decides
//                       (core/variants/variants.hpp); dll_rout_fast_with takes
//                       the variant as given.
//   dll_rout12_product  DLL_ROUT12: ((1.0 P(1)) P(2)) ... P(N), the
//                       coefficients of several components at once in
//                       vector lanes (core/coefficients/coefficients_lanes.hpp).
//
// Each takes the exported routine's arguments as values and pointers and
// writes RES last, a NaN as the canonical one.  The indexes must be valid
// (the exports check them first, index_check.hpp): N <= 101 and, for
// DLL_ROUT with M >= 0, M <= 20 and K1, K2 in 1..101.
#pragma once

#include <cstdint>

#include "core/variants/variants.hpp"

namespace quarrix {

void dll_rout_literal(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                      std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES);

void dll_rout_fast(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                   std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES);

void dll_rout_fast_with(series_variant variant, std::int32_t N, const double* A, const double* B, const double* C,
                        double W, double X, std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES);

void dll_rout12_product(std::int32_t N, const double* A, const double* B, const double* C, double X, double* RES);

// DLL_ROUT12's product with the coefficients in the lanes of VARIANT (the
// scalar tables' variant: one coefficient after the other).
void dll_rout12_product_with(series_variant variant, std::int32_t N, const double* A, const double* B,
                             const double* C, double X, double* RES);

}  // namespace quarrix
