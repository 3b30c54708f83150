// The series tables in two binary64 lanes: SSE2, which every x86-64
// processor and every 32-bit target of the libraries has.
#include "quarrix/core/series_lanes.hpp"

namespace quarrix {

void series_coefficients_sse2(std::int32_t M, double A, double B, double C, double X, double* Q) {
    lanes::series_coefficients<2>(series_binary64_constants(), M, A, B, C, X, Q);
}

}  // namespace quarrix
