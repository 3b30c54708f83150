// Quarrix1_2: DLL_ROUT12, the product of the zero-order coefficients.
#include "quarrix/Quarrix1_2.h"

#include "quarrix/core/convolution_generic.hpp"
#include "quarrix/core/index_error.hpp"
#include "quarrix_export.hpp"

using quarrix::MAX_COMPONENTS;

// ((1.0 P(1)) P(2)) ... P(N): left to right from 1.0, every coefficient
// multiplied in, zero or NaN alike.  Component i lives at element i-1.
extern "C" QUARRIX_EXPORT void QUARRIX_CALL DLL_ROUT12(const int32_t* N, const double* A, const double* B,
                                                       const double* C, const double* X, const void* SPARE,
                                                       double* RES) {
    static_cast<void>(SPARE);  // accepted, never dereferenced
    const std::int32_t count = *N;
    // Component 102 would lie outside the host's arrays; nothing of the
    // call is visible before RES is written, so the check comes first.
    if (count > MAX_COMPONENTS) {
        quarrix::REPORT_INDEX_ERROR("DLL_ROUT12", "N", count, "at most 101");
        return;
    }
    *RES = quarrix::generic::product_of_coefficients(count, A, B, C, *X);
}
