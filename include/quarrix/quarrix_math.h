/* The evaluator of the mathematics: the value that DLL_ROUT12 and DLL_ROUT
 * stand for (the same formulas with exact modified Bessel functions and
 * exact pi and sqrt 2), as binary64, with a bound on its relative error
 * against that exact value.  A library of its own (Quarrix_math); the two
 * routine libraries keep their bits and do not link it.
 *
 * Arguments by value, the arrays as DLL_ROUT12 and DLL_ROUT read them (the
 * components 1..N, and K1, K2 for DLL_ROUT with M >= 0, which may lie
 * beyond N: each array holds quarrix_rout_entries_read(N, M, K1, K2)
 * entries, max(N, K1, K2) for M >= 0; quarrix_index_rule.h).  The index rules
 * are the routines': N at most 101; M at most 20; with M >= 0, K1 and K2 in
 * 1..101.  A call that breaks one returns its QUARRIX_MATH_* code and
 * writes nothing; otherwise it returns 0 and writes *value and *bound.
 *
 * *value is the binary64 nearest the mathematics (ties to even; the
 * certify entry points below say whether that is proven).  *bound is never
 * below the true relative error of *value, for every argument: subnormal
 * and huge parameters, intermediates beyond binary64's range.  Every value
 * meets 1e-14 (QUARRIX_MATH_TARGET_BOUND) unless its bound says that it
 * cannot (a result near zero against its terms).  An infinite bound comes
 * only with a NaN value, where the mathematics has no value: outside the
 * domain (A < 0, C < 0, B = 0, X <= 0, anything not finite) and for a
 * singled-out component with C = 0, at every M >= 0, or whose series
 * cancels beyond 256 bits (with A = C at M = 20: bounds above the target
 * from Z = 1e6, no value from about Z = 1e8; docs/mathematics.md); and
 * with an infinite value, where the mathematics lies beyond binary64's
 * range.  A = 0 or
 * C = 0 in the product gives a zero coefficient, exactly (bound 0).
 *
 * Thread-safe: no state, no allocation outside the call's own stack and
 * its wide evaluation (the gradient calls below also take their result
 * arrays, about 5 KB, from the heap rather than a host thread's stack);
 * the floating-point environment is set for the call and the caller's
 * given back. */
#ifndef QUARRIX_MATH_H
#define QUARRIX_MATH_H

#include <stdint.h>

#include "quarrix/quarrix_index_rule.h"

#ifdef __cplusplus
extern "C" {
#endif

#define QUARRIX_MATH_TARGET_BOUND 1e-14

/* The version of this interface (the package's), and the library's own at
 * run time: a host built against one header may load another library. */
#define QUARRIX_MATH_VERSION_MAJOR 1
#define QUARRIX_MATH_VERSION_MINOR 3
#define QUARRIX_MATH_VERSION_PATCH 0
#define QUARRIX_MATH_VERSION "1.3.0"

const char* quarrix_math_version(void);

/* The words for a status code: "ok", or the index rule a call broke
 * ("more than 101 components", ...); "unknown status" for any other. */
const char* quarrix_math_status_text(int status);

/* The status of a call: 0, or the problem of the libraries' index rule
 * (enum quarrix_index_problem, quarrix_index_rule.h), whose order decides
 * which one a call that breaks several gets: N, then K1, K2, then M. */
#define QUARRIX_MATH_OK QUARRIX_INDEX_VALID
#define QUARRIX_MATH_TOO_MANY_COMPONENTS QUARRIX_TOO_MANY_COMPONENTS /* N above 101 */
#define QUARRIX_MATH_ORDER_OUTSIDE QUARRIX_ORDER_OUTSIDE             /* M >= 0 and M above 20 */
#define QUARRIX_MATH_K1_OUTSIDE QUARRIX_K1_OUTSIDE                   /* M >= 0 and K1 outside 1..101 */
#define QUARRIX_MATH_K2_OUTSIDE QUARRIX_K2_OUTSIDE                   /* M >= 0 and K2 outside 1..101 */
/* A pointer the call would follow is NULL: a result's, or a component
 * array where the call reads any entry of it (nothing is read or written).
 * The routine libraries' exports, as the hosts call them, follow every
 * address they are given and check none. */
#define QUARRIX_MATH_NULL_POINTER 5

/* The value, its bound, and the precision that gave it: 106 bits
 * (double-double) or 256 (the wide evaluation, where 106 fell short). */
typedef struct {
    double value;
    double bound;
    int32_t bits;
} quarrix_math_result;

int quarrix_math_dll_rout12(int32_t n, const double* a, const double* b, const double* c, double x, double* value,
                            double* bound);

int quarrix_math_dll_rout(int32_t n, const double* a, const double* b, const double* c, double w, double x, int32_t m,
                          int32_t k1, int32_t k2, double* value, double* bound);

int quarrix_math_evaluate_dll_rout12(int32_t n, const double* a, const double* b, const double* c, double x,
                                     quarrix_math_result* out);

int quarrix_math_evaluate_dll_rout(int32_t n, const double* a, const double* b, const double* c, double w, double x,
                                   int32_t m, int32_t k1, int32_t k2, quarrix_math_result* out);

/* The same with whether the value is proven to be the exact value
 * correctly rounded to binary64 (to nearest, ties to even): 1 when every
 * number within the bound rounds to it (exact results and zeros
 * included), 0 "not proven" otherwise, after the evaluator has raised its
 * precision to 256 bits (its cap) to decide it.  Outside the domain, where
 * the value is NaN, 0.  A struct of its own, so that quarrix_math_result
 * keeps its layout. */
typedef struct {
    double value;
    double bound;
    int32_t bits;
    int32_t correctly_rounded;
} quarrix_math_certified_result;

int quarrix_math_certify_dll_rout12(int32_t n, const double* a, const double* b, const double* c, double x,
                                    quarrix_math_certified_result* out);

int quarrix_math_certify_dll_rout(int32_t n, const double* a, const double* b, const double* c, double w, double x,
                                  int32_t m, int32_t k1, int32_t k2, quarrix_math_certified_result* out);

/* The same with an absolute bound beside the relative one:
 * |value - exact| <= absolute_bound, rounded up.  Where the evaluation's
 * interval holds zero (a mathematics that is exactly 0, or terms that
 * cancel below what 256 bits keep) the value is 0, its relative bound
 * infinite and correctly_rounded 0, and absolute_bound is the one bound
 * there is; NaN (both bounds infinite) only where there is no value.  The
 * calls above give the same value, bound, bits and certificate. */
typedef struct {
    double value;
    double bound;
    double absolute_bound;
    int32_t bits;
    int32_t correctly_rounded;
} quarrix_math_bounded_result;

int quarrix_math_bounded_dll_rout12(int32_t n, const double* a, const double* b, const double* c, double x,
                                    quarrix_math_bounded_result* out);

int quarrix_math_bounded_dll_rout(int32_t n, const double* a, const double* b, const double* c, double w, double x,
                                  int32_t m, int32_t k1, int32_t k2, quarrix_math_bounded_result* out);

/* The gradient for fitting: the value (as the certify calls give it, the
 * same bits) and the partial derivatives of the mathematics with respect
 * to every parameter: A(i), B(i), C(i) in d_a[i-1], d_b[i-1], d_c[i-1] for
 * every component the call reads (quarrix_rout_entries_read: 1..N, and
 * for DLL_ROUT with M >= 0 K1 and K2 too, which may lie beyond N; a
 * component in between that is not read has the derivative 0), so arrays
 * of that many entries, 101 always enough; the entries after them are not
 * written.  X in *d_x and, for DLL_ROUT, W in *d_w.  Each
 * derivative is the binary64 nearest the evaluated one, with a bound on
 * its relative error that is never below the true error, and at most 1e-14
 * (QUARRIX_MATH_TARGET_BOUND) unless it is near zero against its terms.
 * NaN with an infinite bound where a derivative does not exist or cannot
 * be bounded: wherever the value has none, and with respect to an A or C
 * that is 0 (the edge of the domain, where the derivative is one-sided or
 * infinite).  The index rules and the status are the value's; a call that
 * breaks one writes nothing.  A sign of B has no derivative: dB is the
 * derivative at the given B (B = 0 is outside the domain). */
typedef struct {
    double value;
    double bound;
} quarrix_math_derivative;

int quarrix_math_gradient_dll_rout12(int32_t n, const double* a, const double* b, const double* c, double x,
                                     quarrix_math_certified_result* value, quarrix_math_derivative* d_a,
                                     quarrix_math_derivative* d_b, quarrix_math_derivative* d_c,
                                     quarrix_math_derivative* d_x);

int quarrix_math_gradient_dll_rout(int32_t n, const double* a, const double* b, const double* c, double w, double x,
                                   int32_t m, int32_t k1, int32_t k2, quarrix_math_certified_result* value,
                                   quarrix_math_derivative* d_a, quarrix_math_derivative* d_b,
                                   quarrix_math_derivative* d_c, quarrix_math_derivative* d_x,
                                   quarrix_math_derivative* d_w);

/* Which parameter one derivative is taken with respect to, for the
 * by-reference calls below: A, B or C of a component (1..N), X, W. */
#define QUARRIX_MATH_WITH_RESPECT_TO_A 1
#define QUARRIX_MATH_WITH_RESPECT_TO_B 2
#define QUARRIX_MATH_WITH_RESPECT_TO_C 3
#define QUARRIX_MATH_WITH_RESPECT_TO_X 4
#define QUARRIX_MATH_WITH_RESPECT_TO_W 5

/* Many evaluations in one call (the Python package's math_*_many): for
 * i = 0..count-1, evaluation i has N = sizes[i * size_stride] components,
 * stored as (A, B, C) rows from values + i * set_stride (doubles), X =
 * x[i * x_stride] (and W = w[i * w_stride]); its value and bound go to
 * value_out[i] and bound_out[i].  The orders are checked once (as the
 * single calls check them, with every N); a broken rule returns its code
 * and writes nothing.  A stride of 0 serves every evaluation with one
 * value. */
int quarrix_math_rout12_many(int64_t count, const int32_t* sizes, int64_t size_stride, const double* values,
                             int64_t set_stride, const double* x, int64_t x_stride, double* value_out,
                             double* bound_out);

int quarrix_math_rout_many(int64_t count, const int32_t* sizes, int64_t size_stride, const double* values,
                           int64_t set_stride, const double* w, int64_t w_stride, const double* x, int64_t x_stride,
                           int32_t m, int32_t k1, int32_t k2, double* value_out, double* bound_out);

/* The gradient with an absolute bound for the value and for every
 * derivative, as quarrix_math_bounded_result has it (a derivative that is
 * 0 within its interval: value 0, bound infinite, absolute_bound finite);
 * the arrays and the status as for the gradient calls above, whose values
 * and relative bounds these are. */
typedef struct {
    double value;
    double bound;
    double absolute_bound;
} quarrix_math_bounded_derivative;

int quarrix_math_bounded_gradient_dll_rout12(int32_t n, const double* a, const double* b, const double* c, double x,
                                             quarrix_math_bounded_result* value, quarrix_math_bounded_derivative* d_a,
                                             quarrix_math_bounded_derivative* d_b,
                                             quarrix_math_bounded_derivative* d_c,
                                             quarrix_math_bounded_derivative* d_x);

int quarrix_math_bounded_gradient_dll_rout(int32_t n, const double* a, const double* b, const double* c, double w,
                                           double x, int32_t m, int32_t k1, int32_t k2,
                                           quarrix_math_bounded_result* value, quarrix_math_bounded_derivative* d_a,
                                           quarrix_math_bounded_derivative* d_b,
                                           quarrix_math_bounded_derivative* d_c,
                                           quarrix_math_bounded_derivative* d_x,
                                           quarrix_math_bounded_derivative* d_w);

/* The gradients of many evaluations in one call (the Python package's
 * math_*_gradient_many), the evaluations laid out and checked as for
 * quarrix_math_rout12_many / quarrix_math_rout_many.  Evaluation i's value
 * and relative bound go to value_out[i] and bound_out[i]; the derivative
 * with respect to parameter k (0: A, 1: B, 2: C) of its component j
 * (0-based, j < N) to d_components[i * component_stride + 3 * j + k] and
 * its bound to d_components_bound at the same place (component_stride at
 * least 3 N; entries from 3 N on are left as they are); those with
 * respect to X (and W) to d_x[i], d_x_bound[i] (d_w[i], d_w_bound[i]).
 * The values and bounds are the single gradient calls' bits. */
int quarrix_math_rout12_gradient_many(int64_t count, const int32_t* sizes, int64_t size_stride,
                                      const double* values, int64_t set_stride, const double* x, int64_t x_stride,
                                      int64_t component_stride, double* value_out, double* bound_out,
                                      double* d_components, double* d_components_bound, double* d_x,
                                      double* d_x_bound);

int quarrix_math_rout_gradient_many(int64_t count, const int32_t* sizes, int64_t size_stride, const double* values,
                                    int64_t set_stride, const double* w, int64_t w_stride, const double* x,
                                    int64_t x_stride, int32_t m, int32_t k1, int32_t k2, int64_t component_stride,
                                    double* value_out, double* bound_out, double* d_components,
                                    double* d_components_bound, double* d_x, double* d_x_bound, double* d_w,
                                    double* d_w_bound);

/* For VBA and other hosts that pass every argument by reference and, on
 * 32-bit Windows, call with the standard (stdcall) convention, exported
 * there under these plain names: the same calls with N, X, W, M, K1 and K2
 * by address, the arrays as their first element.  Elsewhere the
 * convention is the platform's one. */
#if defined(_WIN32) && !defined(_WIN64)
#define QUARRIX_MATH_BY_REFERENCE_CALL __stdcall
#else
#define QUARRIX_MATH_BY_REFERENCE_CALL
#endif

int32_t QUARRIX_MATH_BY_REFERENCE_CALL quarrix_math_by_reference_rout12(const int32_t* n, const double* a,
                                                                         const double* b, const double* c,
                                                                         const double* x, double* value,
                                                                         double* bound);

int32_t QUARRIX_MATH_BY_REFERENCE_CALL quarrix_math_by_reference_rout(const int32_t* n, const double* a,
                                                                       const double* b, const double* c,
                                                                       const double* w, const double* x,
                                                                       const int32_t* m, const int32_t* k1,
                                                                       const int32_t* k2, double* value,
                                                                       double* bound);

/* One partial derivative and its bound (the gradient calls' entry):
 * PARAMETER one of QUARRIX_MATH_WITH_RESPECT_TO_*, COMPONENT 1..N for A, B
 * and C (ignored for X and W).  A parameter the call does not have (an
 * unknown code, a component outside 1..N, W for DLL_ROUT12) gives NaN with
 * an infinite bound; the status is the index rules'. */
int32_t QUARRIX_MATH_BY_REFERENCE_CALL quarrix_math_by_reference_rout12_derivative(
    const int32_t* n, const double* a, const double* b, const double* c, const double* x, const int32_t* parameter,
    const int32_t* component, double* value, double* bound);

int32_t QUARRIX_MATH_BY_REFERENCE_CALL quarrix_math_by_reference_rout_derivative(
    const int32_t* n, const double* a, const double* b, const double* c, const double* w, const double* x,
    const int32_t* m, const int32_t* k1, const int32_t* k2, const int32_t* parameter, const int32_t* component,
    double* value, double* bound);

#ifdef __cplusplus
}
#endif

#endif
