/* Runs the case table through both libraries, loaded by file name as a host
 * loads them, and prints one line per case: its number and the bit pattern
 * of RES.  Given a file of expected lines, it compares instead and reports
 * every case that differs.
 *
 *   case_runner [--x87-precision 53|64] QUARRIX1_2_LIBRARY QUARRIX1_3_LIBRARY [EXPECTED_FILE]
 *
 * On 32-bit Windows --x87-precision sets the precision control of the x87
 * unit first, as a host built with Microsoft's tools (53 bits) or with GCC
 * (64 bits) runs: the results must not depend on it.
 */
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "case_table.h"
#include "runner_support.h"
#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"

struct routines {
    DLL_ROUT12_FN rout12;
    DLL_ROUT_FN rout;
};

/* The case's line: "NNN RES-BITS". */
static void line_of(int index, const quarrix_case* k, const void* loaded, char* line, size_t size) {
    const struct routines* r = (const struct routines*)loaded;
    double res = k->initial_res;
    if (k->routine == QUARRIX_ROUT12) {
        r->rout12(&k->n, k->a, k->b, k->c, &k->x, NULL, &res);
    } else {
        r->rout(&k->n, k->a, k->b, k->c, &k->w, &k->x, &k->m, &k->k1, &k->k2, &res);
    }
    snprintf(line, size, "%03d %016" PRIx64, index, bits_of(res));
}

int main(int argc, char** argv) {
    FILE* expected = NULL;
    struct routines r;
    if (!take_x87_option("case_runner", &argc, &argv)) {
        return 2;
    }
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s QUARRIX1_2_LIBRARY QUARRIX1_3_LIBRARY [EXPECTED_FILE]\n", argv[0]);
        return 2;
    }
    r.rout12 = (DLL_ROUT12_FN)routine_of("case_runner", argv[1], "DLL_ROUT12");
    r.rout = (DLL_ROUT_FN)routine_of("case_runner", argv[2], "DLL_ROUT");
    if (argc == 4 && !(expected = fopen(argv[3], "r"))) {
        fprintf(stderr, "case_runner: cannot read %s\n", argv[3]);
        return 2;
    }
    return run_case_table("case_runner", "case table", expected, line_of, &r);
}
