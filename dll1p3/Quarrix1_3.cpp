// Quarrix1_3: DLL_ROUT, the integrated convolution of two components' series.
#include "quarrix/Quarrix1_3.h"

#include "floating_point_scope.hpp"
#include "index_check.hpp"
#include "core/convolution/dll_rout.hpp"
#include "quarrix_export.hpp"

// The tables of each component are formed at once (dll_rout_fast); the
// literal evaluation in the core is the reference it is tested against.
// The indexes are checked before anything is computed; the evaluation runs
// in the default floating-point environment and gives the caller's back.
extern "C" QUARRIX_EXPORT void QUARRIX_CALL DLL_ROUT(const int32_t* N, const double* A, const double* B,
                                                     const double* C, const double* W, const double* X,
                                                     const int32_t* M, const int32_t* K1, const int32_t* K2,
                                                     double* RES) {
    const quarrix::dll::routine_floating_point_scope scope;
    if (quarrix::dll::dll_rout_indexes_valid(*N, *M, *K1, *K2)) {
        quarrix::dll_rout_fast(*N, A, B, C, *W, *X, *M, *K1, *K2, RES);
    }
}
