/* The case table: one fixed, platform-independent list of calls of both
 * routines, run on Linux, Win32 and Win64 alike.  Every input is built from
 * integers by exact conversions and one correctly rounded division, so the
 * inputs are the same bits on every IEEE platform. */
#ifndef QUARRIX_CASE_TABLE_H
#define QUARRIX_CASE_TABLE_H

#include <stdint.h>

enum quarrix_routine { QUARRIX_ROUT12 = 12, QUARRIX_ROUT = 13 };

typedef struct {
    int routine;
    int32_t n;
    double a[101], b[101], c[101];
    double w, x;
    int32_t m, k1, k2;
    double initial_res; /* RES before the call; an index error leaves it */
} quarrix_case;

int quarrix_case_count(void);
void quarrix_case_make(int index, quarrix_case* out);

#endif
