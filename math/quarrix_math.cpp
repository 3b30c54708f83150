// Quarrix_math: the C interface of the evaluator of the mathematics
// (quarrix_math.h).  Each call checks the routines' index rules, then
// evaluates in the default floating-point environment (double-double needs
// round to nearest and kept subnormals) and gives the caller's back.
#include "quarrix/quarrix_math.h"

#include "floating_point_scope.hpp"
#include "quarrix/core/mathematics/mathematics.hpp"
#include "quarrix/core/numbers/limits.hpp"

#if defined(_WIN32)
#define QUARRIX_MATH_EXPORT __declspec(dllexport)
#else
#define QUARRIX_MATH_EXPORT __attribute__((visibility("default")))
#endif

namespace {

int rout12_status(int32_t n) {
    return n > quarrix::max_components ? QUARRIX_MATH_TOO_MANY_COMPONENTS : QUARRIX_MATH_OK;
}

int rout_status(int32_t n, int32_t m, int32_t k1, int32_t k2) {
    if (n > quarrix::max_components) {
        return QUARRIX_MATH_TOO_MANY_COMPONENTS;
    }
    if (m > quarrix::max_order) {
        return QUARRIX_MATH_ORDER_OUTSIDE;
    }
    if (m >= 0 && (k1 < 1 || k1 > quarrix::max_components)) {
        return QUARRIX_MATH_K1_OUTSIDE;
    }
    if (m >= 0 && (k2 < 1 || k2 > quarrix::max_components)) {
        return QUARRIX_MATH_K2_OUTSIDE;
    }
    return QUARRIX_MATH_OK;
}

void write(const quarrix::mathematics::result& r, quarrix_math_result* out) {
    out->value = r.value;
    out->bound = r.bound;
    out->bits = r.bits;
}

}  // namespace

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_evaluate_dll_rout12(int32_t n, const double* a, const double* b,
                                                                    const double* c, double x,
                                                                    quarrix_math_result* out) {
    const int status = rout12_status(n);
    if (status == QUARRIX_MATH_OK) {
        const quarrix::dll::floating_point_scope scope;
        write(quarrix::mathematics::evaluate_dll_rout12(n, a, b, c, x), out);
    }
    return status;
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_evaluate_dll_rout(int32_t n, const double* a, const double* b,
                                                                  const double* c, double w, double x, int32_t m,
                                                                  int32_t k1, int32_t k2, quarrix_math_result* out) {
    const int status = rout_status(n, m, k1, k2);
    if (status == QUARRIX_MATH_OK) {
        const quarrix::dll::floating_point_scope scope;
        write(quarrix::mathematics::evaluate_dll_rout(n, a, b, c, w, x, m, k1, k2), out);
    }
    return status;
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_dll_rout12(int32_t n, const double* a, const double* b,
                                                           const double* c, double x, double* value, double* bound) {
    quarrix_math_result r;
    const int status = quarrix_math_evaluate_dll_rout12(n, a, b, c, x, &r);
    if (status == QUARRIX_MATH_OK) {
        *value = r.value;
        *bound = r.bound;
    }
    return status;
}

extern "C" QUARRIX_MATH_EXPORT int quarrix_math_dll_rout(int32_t n, const double* a, const double* b,
                                                         const double* c, double w, double x, int32_t m, int32_t k1,
                                                         int32_t k2, double* value, double* bound) {
    quarrix_math_result r;
    const int status = quarrix_math_evaluate_dll_rout(n, a, b, c, w, x, m, k1, k2, &r);
    if (status == QUARRIX_MATH_OK) {
        *value = r.value;
        *bound = r.bound;
    }
    return status;
}
