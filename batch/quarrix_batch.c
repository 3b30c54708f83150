/* The loops of quarrix_batch.h: for each evaluation the set is copied into
 * host arrays of the routines' declared size (the routines read only the
 * first N and K1, K2 <= N, which the caller has checked), and the routine
 * is called exactly as a single host call makes it. */
#include "quarrix/quarrix_batch.h"

#include "quarrix/quarrix_limits.h"

/* Component j of the set at SET into element j of A, B and C. */
static void host_arrays_of(const double* set, int32_t n, double* a, double* b, double* c) {
    for (int32_t j = 0; j < n; ++j) {
        a[j] = set[3 * j];
        b[j] = set[3 * j + 1];
        c[j] = set[3 * j + 2];
    }
}

void quarrix_rout12_many(DLL_ROUT12_FN routine, int64_t count, const int32_t* n, int64_t n_stride, const double* sets,
                         int64_t set_stride, const double* x, int64_t x_stride, double* res, int64_t res_stride) {
    double a[QUARRIX_MAX_COMPONENTS] = {0}, b[QUARRIX_MAX_COMPONENTS] = {0}, c[QUARRIX_MAX_COMPONENTS] = {0};
    const double* loaded = 0; /* the set now in a, b, c: a shared set is copied once */
    for (int64_t i = 0; i < count; ++i) {
        const int32_t* size = n + i * n_stride;
        const double* set = sets + i * set_stride;
        if (set != loaded) {
            host_arrays_of(set, *size, a, b, c);
            loaded = set;
        }
        routine(size, a, b, c, x + i * x_stride, 0, res + i * res_stride);
    }
}

void quarrix_rout_many(DLL_ROUT_FN routine, int64_t count, const int32_t* n, int64_t n_stride, const double* sets,
                       int64_t set_stride, const double* w, int64_t w_stride, const double* x, int64_t x_stride,
                       int32_t m, int32_t k1, int32_t k2, double* res, int64_t res_stride) {
    double a[QUARRIX_MAX_COMPONENTS] = {0}, b[QUARRIX_MAX_COMPONENTS] = {0}, c[QUARRIX_MAX_COMPONENTS] = {0};
    const double* loaded = 0;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t* size = n + i * n_stride;
        const double* set = sets + i * set_stride;
        if (set != loaded) {
            host_arrays_of(set, *size, a, b, c);
            loaded = set;
        }
        routine(size, a, b, c, w + i * w_stride, x + i * x_stride, &m, &k1, &k2, res + i * res_stride);
    }
}
