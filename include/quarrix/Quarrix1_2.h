/* Quarrix1_2: the product of the zero-order coefficients of N components.
 *
 *   RES = prod_{i=1..N} 2 sqrt(C_i) sqrt(2 pi) e^-Z_i I1(Z_i) / sqrt(B_i^2 X),
 *   Z_i = 4 sqrt(A_i) sqrt(C_i) / (B_i^2 X),
 *
 * taken from left to right in ascending i, starting from 1.0.  Every argument
 * is passed by address.  A, B and C hold components 1..N at elements
 * 0..N-1; N may be at most 101 (N <= 0 gives RES = 1.0 and reads nothing).
 * For N > 101 the call writes one line to standard error and leaves RES as
 * it was.  SPARE is never dereferenced and may be null.  Every other
 * address is followed as given, unchecked, as the hosts' DLL convention
 * has it: a null N, X or RES, or a null array with N >= 1, is the caller's
 * fault and crashes (Quarrix_math and Quarrix_batch check theirs). */
#ifndef QUARRIX1_2_H
#define QUARRIX1_2_H

#include <stdint.h>

#include "quarrix_call.h"
#include "quarrix_limits.h"

/* The library version this header describes. */
#define QUARRIX1_2_VERSION_MAJOR 1
#define QUARRIX1_2_VERSION_MINOR 2
#define QUARRIX1_2_VERSION_PATCH 0
#define QUARRIX1_2_VERSION "1.2.0"

#ifdef __cplusplus
extern "C" {
#endif

void QUARRIX_CALL DLL_ROUT12(const int32_t* N, const double* A, const double* B, const double* C,
                             const double* X, const void* SPARE, double* RES);

/* The routine's type, for hosts that load the library at run time
 * (dlopen/dlsym, LoadLibrary/GetProcAddress). */
typedef void(QUARRIX_CALL* DLL_ROUT12_FN)(const int32_t* N, const double* A, const double* B, const double* C,
                                          const double* X, const void* SPARE, double* RES);

#ifdef __cplusplus
}
#endif

#endif
