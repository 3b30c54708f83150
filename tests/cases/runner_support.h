/* What the case runners share: the bits of a double, loading a routine as a
 * host loads it, and the x87 precision a 32-bit Windows host may set. */
#ifndef QUARRIX_RUNNER_SUPPORT_H
#define QUARRIX_RUNNER_SUPPORT_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quarrix/quarrix_loader.h"

#if defined(_WIN32)
#include <float.h>
#endif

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
