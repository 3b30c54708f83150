// DLL_ROUT's evaluation, in two forms with the same bits:
//
//   CONVOLUTION_LITERAL  the four phases as written: P0 table, product of the
//                        others, P1FN for every order and both components,
//                        integrated convolution.  Slow (about 0.2 s at M = 20)
//                        and auditable step by step; the reference.
//   CONVOLUTION_FAST     the same phases with the series tables of each
//                        component formed at once by SERIES_COEFFICIENTS.
//
// Both take the exported routine's arguments as values and pointers and
// write RES last, a NaN as the canonical one; index errors are reported and
// leave RES unwritten.  PRODUCT_OF_COEFFICIENTS is DLL_ROUT12's evaluation,
// alike.
#pragma once

#include <cstdint>

namespace quarrix {

void CONVOLUTION_LITERAL(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                         std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES);

void CONVOLUTION_FAST(std::int32_t N, const double* A, const double* B, const double* C, double W, double X,
                      std::int32_t M, std::int32_t K1, std::int32_t K2, double* RES);

void PRODUCT_OF_COEFFICIENTS(std::int32_t N, const double* A, const double* B, const double* C, double X,
                             double* RES);

}  // namespace quarrix
