/* The reference of the Quarrix routines: the value of the mathematics that
 * RES approximates (exact modified Bessel functions, everything else the
 * same formulas, 100 significant digits), and how RES's error against it
 * splits into the approximation of the specified steps and their rounding
 * in binary64.  A library of its own (Quarrix_reference, Boost.Math and
 * Boost.Multiprecision inside); the two routine libraries do not need it.
 *
 * Arguments as the routines take them, by value; the indexes must be valid
 * (N <= 101; for DLL_ROUT with M >= 0, M <= 20 and K1, K2 in 1..101 among
 * the components the arrays hold).  Return 0, or -1 with a message in
 * why when the evaluation failed. */
#ifndef QUARRIX_REFERENCE_H
#define QUARRIX_REFERENCE_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct {
    double res;                  /* the RES assessed */
    double mathematics;          /* the mathematics, rounded once to binary64 */
    double total_digits;         /* correct significant digits of RES against the mathematics */
    double approximation_digits; /* digits of the specified steps (in 100 digits) against the mathematics */
    double rounding_digits;      /* digits of RES against the specified steps */
    double worst_bessel_error;   /* largest relative error of a scaled Bessel value the steps use */
    int32_t meaningful;          /* 0: RES is not meaningful here, and why says why */
    int32_t rounding_measured;   /* 0: binary64 rounds Z across a switch of the steps; branch says where */
    char mathematics_text[64];   /* the mathematics, 40 significant digits */
    char steps_text[64];         /* the specified steps, 20 significant digits */
    char why[512];
    char branch[512];
} quarrix_accuracy;

int quarrix_reference_dll_rout12(int32_t n, const double* a, const double* b, const double* c, double x, double res,
                                 quarrix_accuracy* out);

int quarrix_reference_dll_rout(int32_t n, const double* a, const double* b, const double* c, double w, double x,
                               int32_t m, int32_t k1, int32_t k2, double res, quarrix_accuracy* out);

#ifdef __cplusplus
}
#endif

#endif
