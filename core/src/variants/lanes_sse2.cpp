// The evaluations in two binary64 lanes: SSE2, which every x86-64
// processor and every 32-bit target of the libraries has.
#define QUARRIX_LANES_ISA sse2
#include "quarrix/core/coefficients/lanes.hpp"
#include "quarrix/core/series/lanes.hpp"
#include "quarrix/core/series/series.hpp"
#include "quarrix/core/variants/lane_functions.hpp"

namespace quarrix {

void series_coefficients_sse2(std::int32_t M, double A, double B, double C, double X, double* Q) {
    lanes::series_coefficients<2>(series_binary64_constants(), M, A, B, C, X, Q);
}

double product_of_coefficients_sse2(std::int32_t N, const double* A, const double* B, const double* C, double X) {
    return lanes::product_of_coefficients<2>(N, A, B, C, X);
}

double product_of_others_sse2(std::int32_t N, const double* A, const double* B, const double* C, double X,
                              std::int32_t K1, std::int32_t K2) {
    return lanes::product_of_others<2>(N, A, B, C, X, K1, K2);
}

}  // namespace quarrix
