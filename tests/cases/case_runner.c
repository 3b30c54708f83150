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

typedef DLL_ROUT12_FN dll_rout12_fn;
typedef DLL_ROUT_FN dll_rout_fn;

static double run_case(const quarrix_case* k, dll_rout12_fn rout12, dll_rout_fn rout) {
    double res = k->initial_res;
    if (k->routine == QUARRIX_ROUT12) {
        rout12(&k->n, k->a, k->b, k->c, &k->x, NULL, &res);
    } else {
        rout(&k->n, k->a, k->b, k->c, &k->w, &k->x, &k->m, &k->k1, &k->k2, &res);
    }
    return res;
}

int main(int argc, char** argv) {
    static quarrix_case k;
    FILE* expected = NULL;
    int i, differing = 0, count = quarrix_case_count();
    dll_rout12_fn rout12;
    dll_rout_fn rout;
    if (!take_x87_option("case_runner", &argc, &argv)) {
        return 2;
    }
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s QUARRIX1_2_LIBRARY QUARRIX1_3_LIBRARY [EXPECTED_FILE]\n", argv[0]);
        return 2;
    }
    rout12 = (dll_rout12_fn)routine_of("case_runner", argv[1], "DLL_ROUT12");
    rout = (dll_rout_fn)routine_of("case_runner", argv[2], "DLL_ROUT");
    if (argc == 4 && !(expected = fopen(argv[3], "r"))) {
        fprintf(stderr, "case_runner: cannot read %s\n", argv[3]);
        return 2;
    }
    for (i = 0; i < count; ++i) {
        uint64_t got;
        quarrix_case_make(i, &k);
        got = bits_of(run_case(&k, rout12, rout));
        if (!expected) {
            printf("%03d %016" PRIx64 "\n", i, got);
            continue;
        }
        {
            int number = -1;
            uint64_t want = 0;
            if (fscanf(expected, "%d %" SCNx64, &number, &want) != 2 || number != i) {
                fprintf(stderr, "case_runner: expected file ends or is out of step at case %d\n", i);
                return 2;
            }
            if (want != got) {
                ++differing;
                printf("case %03d (%s, N=%d, M=%d, K1=%d, K2=%d): got %016" PRIx64 ", expected %016" PRIx64 "\n", i,
                       k.routine == QUARRIX_ROUT12 ? "DLL_ROUT12" : "DLL_ROUT", (int)k.n, (int)k.m, (int)k.k1,
                       (int)k.k2, got, want);
            }
        }
    }
    if (expected) {
        printf("case table: %d cases, %d differ\n", count, differing);
        fclose(expected);
    }
    return differing == 0 ? 0 : 1;
}
