/* The loops of quarrix_batch.h: for each evaluation the set is copied into
 * host arrays of the routines' declared size (the routines read only the
 * first N and K1, K2 <= N, which the caller has checked), and the routine
 * is called exactly as a single host call makes it. */
#include "quarrix/quarrix_batch.h"

#include "quarrix/quarrix_limits.h"
#include "batch_arguments.h"

/* The host arrays of one evaluation. */
struct host_arrays {
    double a[QUARRIX_MAX_COMPONENTS], b[QUARRIX_MAX_COMPONENTS], c[QUARRIX_MAX_COMPONENTS];
    const double* loaded; /* the set now in a, b, c: a shared set is copied once */
    int32_t copied;       /* how many of its components: a larger N copies the rest */
};

/* Evaluation I's N, its set's first N components copied into H unless
 * they are already there (the same set, as many components or more). */
static const int32_t* prepare(struct host_arrays* h, int64_t i, const int32_t* n, int64_t n_stride,
                              const double* sets, int64_t set_stride) {
    const int32_t* size = n + i * n_stride;
    const double* set = sets + i * set_stride;
    int32_t first = set == h->loaded ? h->copied : 0;
    if (set != h->loaded) {
        h->loaded = set;
        h->copied = 0;
    }
    for (int32_t j = first; j < *size; ++j) {
        h->a[j] = set[3 * j];
        h->b[j] = set[3 * j + 1];
        h->c[j] = set[3 * j + 2];
    }
    if (*size > h->copied) {
        h->copied = *size;
    }
    return size;
}

int quarrix_rout12_many(DLL_ROUT12_FN routine, int64_t count, const int32_t* n, int64_t n_stride, const double* sets,
                        int64_t set_stride, const double* x, int64_t x_stride, double* res, int64_t res_stride) {
    if (count > 0 && routine == 0) {
        return QUARRIX_BATCH_NULL_POINTER;
    }
    const int problem =
        batch_arguments_problem(count, n, n_stride, sets, set_stride, 0, 0, 0, 0, x, x_stride, res, res_stride);
    if (problem != QUARRIX_BATCH_OK) {
        return problem;
    }
    struct host_arrays h = {{0}, {0}, {0}, 0, 0};
    for (int64_t i = 0; i < count; ++i) {
        const int32_t* size = prepare(&h, i, n, n_stride, sets, set_stride);
        routine(size, h.a, h.b, h.c, x + i * x_stride, 0, res + i * res_stride);
    }
    return QUARRIX_BATCH_OK;
}

int quarrix_rout_many(DLL_ROUT_FN routine, int64_t count, const int32_t* n, int64_t n_stride, const double* sets,
                      int64_t set_stride, const double* w, int64_t w_stride, const double* x, int64_t x_stride,
                      int32_t m, int32_t k1, int32_t k2, double* res, int64_t res_stride) {
    if (count > 0 && routine == 0) {
        return QUARRIX_BATCH_NULL_POINTER;
    }
    /* With M >= 0 components K1 and K2 are read too. */
    const int32_t singled_out = m < 0 ? 0 : (k1 > k2 ? k1 : k2);
    const int problem = batch_arguments_problem(count, n, n_stride, sets, set_stride, w, w_stride, 1, singled_out, x,
                                                x_stride, res, res_stride);
    if (problem != QUARRIX_BATCH_OK) {
        return problem;
    }
    struct host_arrays h = {{0}, {0}, {0}, 0, 0};
    for (int64_t i = 0; i < count; ++i) {
        const int32_t* size = prepare(&h, i, n, n_stride, sets, set_stride);
        routine(size, h.a, h.b, h.c, w + i * w_stride, x + i * x_stride, &m, &k1, &k2, res + i * res_stride);
    }
    return QUARRIX_BATCH_OK;
}
