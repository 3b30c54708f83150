/* The checks every batch entry point makes before it reads anything: the
 * pointers it would follow are not NULL, and RES shares no byte with an
 * input it reads (evaluation i would otherwise read what evaluation j < i
 * wrote, and the plain and the lane loops, which read and write in
 * different orders, would disagree). */
#ifndef QUARRIX_BATCH_ARGUMENTS_H
#define QUARRIX_BATCH_ARGUMENTS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The bytes [first, last) that COUNT elements of SIZE bytes at BASE with a
 * stride of STRIDE elements span, the last one EXTRA elements long. */
struct batch_span {
    uintptr_t first, last;
};

static inline struct batch_span batch_span_of(const void* base, int64_t count, int64_t stride, int64_t extra,
                                              int64_t size) {
    const uintptr_t start = (uintptr_t)base;
    const int64_t reach = (count - 1) * stride * size; /* from the first element to the last's start */
    struct batch_span span;
    span.first = reach < 0 ? start - (uintptr_t)(-reach) : start;
    span.last = (reach < 0 ? start : start + (uintptr_t)reach) + (uintptr_t)(extra * size);
    return span;
}

static inline int batch_spans_meet(struct batch_span a, struct batch_span b) {
    return a.first < b.last && b.first < a.last;
}

/* The largest N of the COUNT evaluations (0 when every N is below 1). */
static inline int32_t batch_largest_n(int64_t count, const int32_t* n, int64_t n_stride) {
    int32_t largest = 0;
    for (int64_t i = 0; i < count; ++i) {
        largest = n[i * n_stride] > largest ? n[i * n_stride] : largest;
    }
    return largest;
}

/* The status of a batch call (quarrix_batch.h), for the inputs every
 * entry point has; W is NULL for DLL_ROUT12 (not read). */
static inline int batch_arguments_problem(int64_t count, const int32_t* n, int64_t n_stride, const double* sets,
                                          int64_t set_stride, const double* w, int64_t w_stride, int reads_w,
                                          int32_t extra_components, const double* x, int64_t x_stride, double* res,
                                          int64_t res_stride) {
    if (count <= 0) {
        return 0;
    }
    if (n == 0 || x == 0 || res == 0 || (reads_w && w == 0)) {
        return 1; /* QUARRIX_BATCH_NULL_POINTER */
    }
    int32_t components = batch_largest_n(count, n, n_stride);
    components = extra_components > components ? extra_components : components;
    if (components > 0 && sets == 0) {
        return 1;
    }
    const struct batch_span out = batch_span_of(res, count, res_stride, 1, sizeof(double));
    if (batch_spans_meet(out, batch_span_of(n, count, n_stride, 1, sizeof(int32_t))) ||
        batch_spans_meet(out, batch_span_of(x, count, x_stride, 1, sizeof(double))) ||
        (reads_w && batch_spans_meet(out, batch_span_of(w, count, w_stride, 1, sizeof(double)))) ||
        (components > 0 && batch_spans_meet(out, batch_span_of(sets, count, set_stride, 3 * (int64_t)components,
                                                                sizeof(double))))) {
        return 2; /* QUARRIX_BATCH_OVERLAP */
    }
    return 0;
}

#ifdef __cplusplus
}
#endif

#endif
