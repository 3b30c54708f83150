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

struct routines {
    rout12_fn rout12;
    rout_fn rout;
};

/* The case's line: "NNN VALUE BOUND BITS", or "NNN refused STATUS". */
static void line_of(int index, const quarrix_case* k, const void* loaded, char* line, size_t size) {
    const struct routines* f = (const struct routines*)loaded;
    quarrix_math_result r;
    int status = k->routine == QUARRIX_ROUT12
                     ? f->rout12(k->n, k->a, k->b, k->c, k->x, &r)
                     : f->rout(k->n, k->a, k->b, k->c, k->w, k->x, k->m, k->k1, k->k2, &r);
    if (status != QUARRIX_MATH_OK) {
        snprintf(line, size, "%03d refused %d", index, status);
        return;
    }
    snprintf(line, size, "%03d %016" PRIx64 " %016" PRIx64 " %d", index, bits_of(r.value), bits_of(r.bound),
             (int)r.bits);
}

int main(int argc, char** argv) {
    FILE* expected = NULL;
    struct routines f;
    if (!take_x87_option("math_case_runner", &argc, &argv)) {
        return 2;
    }
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s QUARRIX_MATH_LIBRARY [EXPECTED_FILE]\n", argv[0]);
        return 2;
    }
    f.rout12 = (rout12_fn)routine_of("math_case_runner", argv[1], "quarrix_math_evaluate_dll_rout12");
    f.rout = (rout_fn)routine_of("math_case_runner", argv[1], "quarrix_math_evaluate_dll_rout");
    if (argc == 3 && !(expected = fopen(argv[2], "r"))) {
        fprintf(stderr, "math_case_runner: cannot read %s\n", argv[2]);
        return 2;
    }
    return run_case_table("math_case_runner", "mathematics case table", expected, line_of, &f);
}
