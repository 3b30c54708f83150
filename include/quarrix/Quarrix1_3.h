/* Quarrix1_3: the integrated convolution of two components' power series.
 *
 *   RES = W PROD sum_{K=0..M} X^(K+1)/(K+1) sum_{J=0..K} Q1(K-J) Q2(J),
 *
 * PROD being the product of the zero-order coefficients of the components
 * 1..N other than K1 and K2, and Q1, Q2 the series coefficients of orders
 * 0..M of components K1 and K2.  Every argument is passed by address; A, B
 * and C hold component i at element i-1 and must hold components 1..N and,
 * when M >= 0, K1 and K2.  M < 0 gives RES = +0.0 (any K1, K2).  Index errors
 * (N > 101, M > 20, or M >= 0 with K1 or K2 outside 1..101) write one line
 * to standard error and leave RES as it was.  Every address is followed as
 * given, unchecked (the hosts' DLL convention): a null one is the caller's
 * fault and crashes (Quarrix_math and Quarrix_batch check theirs).  How many
 * entries the arrays hold: quarrix_rout_entries_read (quarrix_index_rule.h). */
#ifndef QUARRIX1_3_H
#define QUARRIX1_3_H

#include <stdint.h>

#include "quarrix_call.h"
#include "quarrix_limits.h"

/* The library version this header describes. */
#define QUARRIX1_3_VERSION_MAJOR 1
#define QUARRIX1_3_VERSION_MINOR 3
#define QUARRIX1_3_VERSION_PATCH 0
#define QUARRIX1_3_VERSION "1.3.0"

#ifdef __cplusplus
extern "C" {
#endif

void QUARRIX_CALL DLL_ROUT(const int32_t* N, const double* A, const double* B, const double* C,
                           const double* W, const double* X, const int32_t* M, const int32_t* K1,
                           const int32_t* K2, double* RES);

/* The routine's type, for hosts that load the library at run time
 * (dlopen/dlsym, LoadLibrary/GetProcAddress). */
typedef void(QUARRIX_CALL* DLL_ROUT_FN)(const int32_t* N, const double* A, const double* B, const double* C,
                                        const double* W, const double* X, const int32_t* M, const int32_t* K1,
                                        const int32_t* K2, double* RES);

#ifdef __cplusplus
}
#endif

#endif
