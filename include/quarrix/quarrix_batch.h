/* Many evaluations of DLL_ROUT12 or DLL_ROUT in one call, over arrays as a
 * host such as NumPy holds them: the routine (an address from the loaded
 * Quarrix1_2 or Quarrix1_3 library) is called once per evaluation, with
 * host arrays of QUARRIX_MAX_COMPONENTS elements filled from the set, so
 * every result has the bits of the single call.  The library Quarrix_batch
 * holds no state and allocates nothing; calls from several threads on
 * disjoint ranges of RES are safe.
 *
 * Evaluation i (0 <= i < COUNT) takes:
 *   N       n[i * n_stride] components (n_stride 0: one N for all),
 *           each at most QUARRIX_MAX_COMPONENTS (the caller checks);
 *   A, B, C component j's (A, B, C) at sets[i * set_stride + 3 j + 0, 1, 2],
 *           the layout of a C-ordered (count, n_max, 3) float64 array
 *           (set_stride 0: one set for all);
 *   X, W    x[i * x_stride], w[i * w_stride] (a stride 0 broadcasts);
 * and writes RES to res[i * res_stride].  Strides count elements.
 *
 * Each entry point returns a status and, unless it is QUARRIX_BATCH_OK,
 * reads and writes nothing: QUARRIX_BATCH_NULL_POINTER where a pointer it
 * would follow is NULL (with COUNT >= 1: routine, n, x, res, w for
 * DLL_ROUT, and sets wherever an evaluation has a component);
 * QUARRIX_BATCH_OVERLAP where res shares a byte with n, sets, x or w
 * (evaluations would read what earlier ones wrote): give RES an array of
 * its own.  COUNT <= 0 does nothing and returns QUARRIX_BATCH_OK. */
#ifndef QUARRIX_BATCH_H
#define QUARRIX_BATCH_H

#include <stdint.h>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"

#if defined(_WIN32)
#define QUARRIX_BATCH_API __declspec(dllexport)
#else
#define QUARRIX_BATCH_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define QUARRIX_BATCH_OK 0
#define QUARRIX_BATCH_NULL_POINTER 1
#define QUARRIX_BATCH_OVERLAP 2

QUARRIX_BATCH_API int quarrix_rout12_many(DLL_ROUT12_FN routine, int64_t count, const int32_t* n, int64_t n_stride,
                                           const double* sets, int64_t set_stride, const double* x, int64_t x_stride,
                                           double* res, int64_t res_stride);

QUARRIX_BATCH_API int quarrix_rout_many(DLL_ROUT_FN routine, int64_t count, const int32_t* n, int64_t n_stride,
                                         const double* sets, int64_t set_stride, const double* w, int64_t w_stride,
                                         const double* x, int64_t x_stride, int32_t m, int32_t k1, int32_t k2,
                                         double* res, int64_t res_stride);

/* DLL_ROUT12 for the same evaluations without calling a routine: this
 * library holds the arithmetic of the Quarrix1_2 built with it, and
 * evaluates the components of many evaluations side by side in vector
 * lanes, grouped by the range of their Bessel evaluation, so that sets of
 * one component or of mixed ranges still fill whole lanes.  Each result
 * has the bits of the single call to that Quarrix1_2; an N above 101 is
 * reported and its RES left unwritten, as there.  The same statuses.  The whole call runs in
 * the default floating-point environment and gives the caller's back.  It
 * needs about 45 KB of stack and allocates nothing. */
QUARRIX_BATCH_API int quarrix_rout12_many_in_lanes(int64_t count, const int32_t* n, int64_t n_stride,
                                                    const double* sets, int64_t set_stride, const double* x,
                                                    int64_t x_stride, double* res, int64_t res_stride);

#ifdef __cplusplus
}
#endif

#endif
