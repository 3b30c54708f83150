/* Runs the case table through the evaluator of the mathematics (Quarrix_math,
 * loaded by file name as a host loads it) and prints one line per case: its
 * number and the bits of the value, of the bound and the precision used, or
 * the status of a refused call.  Given a file of expected lines, it compares
 * instead and reports every case that differs: the same code must give the
 * same bits on Linux, Win32 and Win64.
 *
 *   math_case_runner [--x87-precision 53|64] QUARRIX_MATH_LIBRARY [EXPECTED_FILE]
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "case_table.h"
#include "runner_support.h"
#include "quarrix/quarrix_math.h"

typedef int (*rout12_fn)(int32_t, const double*, const double*, const double*, double, quarrix_math_result*);
typedef int (*rout_fn)(int32_t, const double*, const double*, const double*, double, double, int32_t, int32_t,
                       int32_t, quarrix_math_result*);

/* The case's line: "NNN VALUE BOUND BITS", or "NNN refused STATUS". */
static void line_of(int index, const quarrix_case* k, rout12_fn rout12, rout_fn rout, char* line, size_t size) {
    quarrix_math_result r;
    int status = k->routine == QUARRIX_ROUT12
                     ? rout12(k->n, k->a, k->b, k->c, k->x, &r)
                     : rout(k->n, k->a, k->b, k->c, k->w, k->x, k->m, k->k1, k->k2, &r);
    if (status != QUARRIX_MATH_OK) {
        snprintf(line, size, "%03d refused %d", index, status);
        return;
    }
    snprintf(line, size, "%03d %016" PRIx64 " %016" PRIx64 " %d", index, bits_of(r.value), bits_of(r.bound),
             (int)r.bits);
}

int main(int argc, char** argv) {
    static quarrix_case k;
    FILE* expected = NULL;
    int i, differing = 0, count = quarrix_case_count();
    rout12_fn rout12;
    rout_fn rout;
    if (!take_x87_option("math_case_runner", &argc, &argv)) {
        return 2;
    }
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s QUARRIX_MATH_LIBRARY [EXPECTED_FILE]\n", argv[0]);
        return 2;
    }
    rout12 = (rout12_fn)routine_of("math_case_runner", argv[1], "quarrix_math_evaluate_dll_rout12");
    rout = (rout_fn)routine_of("math_case_runner", argv[1], "quarrix_math_evaluate_dll_rout");
    if (argc == 3 && !(expected = fopen(argv[2], "r"))) {
        fprintf(stderr, "math_case_runner: cannot read %s\n", argv[2]);
        return 2;
    }
    for (i = 0; i < count; ++i) {
        char got[128], want[128];
        quarrix_case_make(i, &k);
        line_of(i, &k, rout12, rout, got, sizeof got);
        if (!expected) {
            printf("%s\n", got);
            continue;
        }
        if (!fgets(want, sizeof want, expected)) {
            fprintf(stderr, "math_case_runner: the expected file ends at case %d\n", i);
            return 2;
        }
        want[strcspn(want, "\r\n")] = '\0';
        if (strcmp(got, want) != 0) {
            ++differing;
            printf("case %03d (%s, N=%d, M=%d): got '%s', expected '%s'\n", i,
                   k.routine == QUARRIX_ROUT12 ? "DLL_ROUT12" : "DLL_ROUT", (int)k.n, (int)k.m, got, want);
        }
    }
    if (expected) {
        printf("mathematics case table: %d cases, %d differ\n", count, differing);
        fclose(expected);
    }
    return differing == 0 ? 0 : 1;
}
