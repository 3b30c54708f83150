/* A host program as a user writes one: it loads the Quarrix libraries at run
 * time by file name, looks the routines up by their exported names, fills
 * the component arrays of a built-in example and prints RES with 17
 * significant digits.
 *
 *   host_example PATH/TO/Quarrix1_2-library PATH/TO/Quarrix1_3-library
 */
#include <stdint.h>
#include <stdio.h>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"
#include "quarrix/quarrix_limits.h"
#include "quarrix/quarrix_loader.h"

typedef DLL_ROUT12_FN dll_rout12_fn;
typedef DLL_ROUT_FN dll_rout_fn;

/* Three components; component i sits at element i-1 of arrays sized for
 * the full QUARRIX_MAX_COMPONENTS (101). */
static double A[QUARRIX_MAX_COMPONENTS] = {1.0, 25.0, 0.5};
static double B[QUARRIX_MAX_COMPONENTS] = {1.0, 1.0, 0.8};
static double C[QUARRIX_MAX_COMPONENTS] = {1.0, 1.0, 2.0};
static const int32_t N = 3;
static const double X = 2.0;
static const double W = 1.5;
static const int32_t M = 8;
static const int32_t K1 = 1;
static const int32_t K2 = 3;

static int load(const char* path, const char* name, void** lib, void (**routine)(void)) {
    char reason[512];
    *lib = quarrix_open_library(path);
    if (!*lib) {
        fprintf(stderr, "host_example: cannot load %s: %s\n", path, quarrix_loader_error(reason, sizeof reason));
        return 0;
    }
    *routine = quarrix_find_routine(*lib, name);
    if (!*routine) {
        fprintf(stderr, "host_example: %s has no routine %s\n", path, name);
        return 0;
    }
    return 1;
}

int main(int argc, char** argv) {
    void* lib12;
    void* lib13;
    void (*routine)(void);
    double res = 0.0;
    if (argc != 3) {
        fprintf(stderr, "usage: %s QUARRIX1_2_LIBRARY QUARRIX1_3_LIBRARY\n", argv[0]);
        return 2;
    }

    if (!load(argv[1], "DLL_ROUT12", &lib12, &routine)) {
        return 1;
    }
    ((dll_rout12_fn)routine)(&N, A, B, C, &X, NULL, &res);
    printf("DLL_ROUT12(N=%d, X=%g)                 RES = %.17g\n", (int)N, X, res);

    if (!load(argv[2], "DLL_ROUT", &lib13, &routine)) {
        return 1;
    }
    ((dll_rout_fn)routine)(&N, A, B, C, &W, &X, &M, &K1, &K2, &res);
    printf("DLL_ROUT(N=%d, X=%g, W=%g, M=%d, K1=%d, K2=%d) RES = %.17g\n", (int)N, X, W, (int)M, (int)K1,
           (int)K2, res);
    return 0;
}
