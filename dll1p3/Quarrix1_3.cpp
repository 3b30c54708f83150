// Quarrix1_3: DLL_ROUT, the integrated convolution of two components' series.
#include "quarrix/Quarrix1_3.h"

#include "floating_point_scope.hpp"
#include "quarrix/core/convolution.hpp"
#include "quarrix_export.hpp"

// The tables of each component are formed at once (CONVOLUTION_FAST); the
// literal evaluation in the core is the reference it is tested against.
// The evaluation runs in the default floating-point environment and gives
// the caller's back.
extern "C" QUARRIX_EXPORT void QUARRIX_CALL DLL_ROUT(const int32_t* N, const double* A, const double* B,
                                                     const double* C, const double* W, const double* X,
                                                     const int32_t* M, const int32_t* K1, const int32_t* K2,
                                                     double* RES) {
    const quarrix::dll::floating_point_scope scope;
    quarrix::CONVOLUTION_FAST(*N, A, B, C, *W, *X, *M, *K1, *K2, RES);
}
