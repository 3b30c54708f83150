/* What the case runners share: the bits of a double, loading a routine as a
 * host loads it, the x87 precision a 32-bit Windows host may set, and the
 * loop over the case table that prints or compares each case's line. */
#ifndef QUARRIX_RUNNER_SUPPORT_H
#define QUARRIX_RUNNER_SUPPORT_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "case_table.h"
#include "quarrix/quarrix_loader.h"

#if defined(_WIN32)
#include <float.h>
#endif

/* One case's line ("NNN ..."), formed by a runner from the routines it
 * loaded (ROUTINES, its own struct). */
typedef void (*case_line_fn)(int index, const quarrix_case* k, const void* routines, char* line, size_t size);

/* Every case of the table through LINE_OF: printed, or, with an EXPECTED
 * file of such lines, compared, each differing case reported and then
 * "TITLE: N cases, D differ".  Returns the exit status: 0, 1 when a case
 * differs, 2 when the expected file is short. */
static int run_case_table(const char* program, const char* title, FILE* expected, case_line_fn line_of,
                          const void* routines) {
    static quarrix_case k;
    int i, differing = 0, count = quarrix_case_count();
    for (i = 0; i < count; ++i) {
        char got[128], want[128];
        quarrix_case_make(i, &k);
        line_of(i, &k, routines, got, sizeof got);
        if (!expected) {
            printf("%s\n", got);
            continue;
        }
        if (!fgets(want, sizeof want, expected)) {
            fprintf(stderr, "%s: the expected file ends at case %d\n", program, i);
            return 2;
        }
        want[strcspn(want, "\r\n")] = '\0';
        if (strcmp(got, want) != 0) {
            ++differing;
            printf("case %03d (%s, N=%d, M=%d, K1=%d, K2=%d): got '%s', expected '%s'\n", i,
                   k.routine == QUARRIX_ROUT12 ? "DLL_ROUT12" : "DLL_ROUT", (int)k.n, (int)k.m, (int)k.k1, (int)k.k2,
                   got, want);
        }
    }
    if (expected) {
        printf("%s: %d cases, %d differ\n", title, count, differing);
        fclose(expected);
    }
    return differing == 0 ? 0 : 1;
}

/* The bits of X, a NaN included (the libraries write every NaN as the one
 * quiet NaN 0x7ff8000000000000). */
static uint64_t bits_of(double x) {
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

/* NAME from the library at PATH, or the program PROGRAM ends with status 2. */
static void (*routine_of(const char* program, const char* path, const char* name))(void) {
    char reason[512];
    void (*routine)(void) = quarrix_load_routine(path, name, reason, sizeof reason);
    if (!routine) {
        fprintf(stderr, "%s: cannot load %s from %s: %s\n", program, name, path, reason);
        exit(2);
    }
    return routine;
}

/* Sets the x87 precision control to BITS (53 or 64); 32-bit Windows only. */
static int set_x87_precision(const char* program, const char* bits) {
#if defined(_WIN32) && !defined(_WIN64)
    if (strcmp(bits, "53") == 0) {
        _controlfp(_PC_53, _MCW_PC);
        return 1;
    }
    if (strcmp(bits, "64") == 0) {
        _controlfp(_PC_64, _MCW_PC);
        return 1;
    }
#endif
    fprintf(stderr, "%s: cannot set the x87 precision to %s here\n", program, bits);
    return 0;
}

/* A leading "--x87-precision BITS" applied and taken off the arguments;
 * 0 when it cannot be applied. */
static int take_x87_option(const char* program, int* argc, char*** argv) {
    if (*argc > 2 && strcmp((*argv)[1], "--x87-precision") == 0) {
        if (!set_x87_precision(program, (*argv)[2])) {
            return 0;
        }
        *argv += 2;
        *argc -= 2;
    }
    return 1;
}

#endif
