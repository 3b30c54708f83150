// The lane evaluations of each instruction set (core/variants/lanes_sse2.cpp,
// core/variants/lanes_avx2.cpp, core/variants/lanes_avx512.cpp), all with the bits of
// the scalar ones.  The AVX2 and AVX-512 functions may run only where
// active_cpu_features() reports them; on targets other than x86 they are the
// SSE2 ones.
#pragma once

#include <cstdint>

namespace quarrix {

// Q[J] = P1FN(J) for J = 0..M (core/series/series_lanes.hpp).
void series_coefficients_sse2(std::int32_t M, double A, double B, double C, double X, double* Q);
void series_coefficients_avx2(std::int32_t M, double A, double B, double C, double X, double* Q);
void series_coefficients_avx512(std::int32_t M, double A, double B, double C, double X, double* Q);

// The same for two components at once (A, B, C hold two values each), Q1
// and Q2 their coefficients.
void series_coefficient_pairs_sse2(std::int32_t M, const double* A, const double* B, const double* C, double X,
                                   double* Q1, double* Q2);
void series_coefficient_pairs_avx2(std::int32_t M, const double* A, const double* B, const double* C, double X,
                                   double* Q1, double* Q2);
void series_coefficient_pairs_avx512(std::int32_t M, const double* A, const double* B, const double* C, double X,
                                     double* Q1, double* Q2);

// DLL_ROUT12's product and DLL_ROUT's product of the others
// (core/coefficients/coefficients_lanes.hpp).
double product_of_coefficients_sse2(std::int32_t N, const double* A, const double* B, const double* C, double X);
double product_of_coefficients_avx2(std::int32_t N, const double* A, const double* B, const double* C, double X);
double product_of_coefficients_avx512(std::int32_t N, const double* A, const double* B, const double* C, double X);
double product_of_others_sse2(std::int32_t N, const double* A, const double* B, const double* C, double X,
                              std::int32_t K1, std::int32_t K2);
double product_of_others_avx2(std::int32_t N, const double* A, const double* B, const double* C, double X,
                              std::int32_t K1, std::int32_t K2);
double product_of_others_avx512(std::int32_t N, const double* A, const double* B, const double* C, double X,
                                std::int32_t K1, std::int32_t K2);

// DLL_ROUT12's coefficients of many components, each with its own X
// (core/coefficients/coefficients_lanes.hpp).
void coefficient_stream_sse2(std::int32_t count, const double* A, const double* B, const double* C, const double* X,
                             double* P);
void coefficient_stream_avx2(std::int32_t count, const double* A, const double* B, const double* C, const double* X,
                             double* P);
void coefficient_stream_avx512(std::int32_t count, const double* A, const double* B, const double* C,
                               const double* X, double* P);

// E[i] = e^X[i] for eight values 0 <= X[i] <= 10 by the exponential in
// AVX-512 lanes (core/exp/exp_lanes.hpp), for its test; x86 with AVX-512 only.
void exponentials_avx512(const double* X, double* E);

// Q[i] = A[i] / B for eight values by the AVX-512 fused quotient
// (core/simd/fused_quotient.hpp), for its test; x86 with AVX-512 only.
void fused_quotients_avx512(const double* A, double B, double* Q);

}  // namespace quarrix
