// Quarrix1_2: DLL_ROUT12, the product of the zero-order coefficients.
#include "quarrix/Quarrix1_2.h"

#include "floating_point_scope.hpp"
#include "index_check.hpp"
#include "core/convolution/dll_rout.hpp"
#include "quarrix_export.hpp"

// Component i lives at element i-1.  The indexes are checked before
// anything is computed (nothing of the call is visible before RES is
// written); the evaluation runs in the default floating-point environment
// and gives the caller's back.
extern "C" QUARRIX_EXPORT void QUARRIX_CALL DLL_ROUT12(const int32_t* N, const double* A, const double* B,
                                                       const double* C, const double* X, const void* SPARE,
                                                       double* RES) {
    static_cast<void>(SPARE);  // accepted, never dereferenced
    const quarrix::dll::routine_floating_point_scope scope;
    if (quarrix::dll::dll_rout12_indexes_valid(*N)) {
        quarrix::dll_rout12_product(*N, A, B, C, *X, RES);
    }
}
