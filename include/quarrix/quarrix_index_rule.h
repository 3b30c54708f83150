/* The host-side rule for the routines' integer arguments, stated once: the
 * calls a host should not make, because the library would refuse them (an
 * index error, RES left unwritten) or because they would make it read
 * components the host did not give.  Header-only, for C and C++; the
 * command-line evaluator uses it, and tests hold the Python module's and
 * the VBA module's checks to it.
 *
 *   DLL_ROUT12: N at most QUARRIX_MAX_COMPONENTS.
 *   DLL_ROUT:   the same, M in -1..QUARRIX_MAX_ORDER, and for M >= 0 K1
 *               and K2 among the components given (1..N); M = -1 reads
 *               neither, so any K1 and K2 go with it.
 *
 * Beside it the libraries' own rule, the one every library applies (the
 * routine libraries, which then leave RES unwritten, and Quarrix_math,
 * which returns the problem's number as its status): only what would
 * index outside the arrays.
 *
 *   DLL_ROUT12: N at most QUARRIX_MAX_COMPONENTS.
 *   DLL_ROUT:   the same; and for M >= 0, K1 and K2 in
 *               1..QUARRIX_MAX_COMPONENTS and M at most QUARRIX_MAX_ORDER.
 *               Any M < 0 is an empty sum (RES = 0).
 *
 * A call that breaks several rules gets the first problem in the order
 * the routine's phases would meet them: N (the product), then K1 and K2
 * (the first series order), then M (order QUARRIX_MAX_ORDER + 1).
 *
 * How many entries of A, B and C a call that the libraries' rule admits
 * reads, so how many the host's arrays must hold, and how many entries of
 * a gradient's derivative arrays Quarrix_math writes: components 1..N, and
 * for DLL_ROUT with M >= 0 components K1 and K2 as well, which may lie
 * beyond N (quarrix_rout_entries_read; DLL_ROUT12 reads N). */
#ifndef QUARRIX_INDEX_RULE_H
#define QUARRIX_INDEX_RULE_H

#include <stdint.h>

#include "quarrix/quarrix_limits.h"

#ifdef __cplusplus
extern "C" {
#endif

enum quarrix_index_problem {
    QUARRIX_INDEX_VALID = 0,
    QUARRIX_TOO_MANY_COMPONENTS = 1, /* N above QUARRIX_MAX_COMPONENTS */
    QUARRIX_ORDER_OUTSIDE = 2,       /* M outside -1..QUARRIX_MAX_ORDER */
    QUARRIX_K1_OUTSIDE = 3,          /* M >= 0 and K1 outside 1..N */
    QUARRIX_K2_OUTSIDE = 4           /* M >= 0 and K2 outside 1..N */
};

static inline enum quarrix_index_problem quarrix_rout12_index_problem(int32_t n) {
    return n > QUARRIX_MAX_COMPONENTS ? QUARRIX_TOO_MANY_COMPONENTS : QUARRIX_INDEX_VALID;
}

static inline enum quarrix_index_problem quarrix_rout_index_problem(int32_t n, int32_t m, int32_t k1, int32_t k2) {
    if (n > QUARRIX_MAX_COMPONENTS) {
        return QUARRIX_TOO_MANY_COMPONENTS;
    }
    if (m < -1 || m > QUARRIX_MAX_ORDER) {
        return QUARRIX_ORDER_OUTSIDE;
    }
    if (m == -1) {
        return QUARRIX_INDEX_VALID;
    }
    if (k1 < 1 || k1 > n) {
        return QUARRIX_K1_OUTSIDE;
    }
    if (k2 < 1 || k2 > n) {
        return QUARRIX_K2_OUTSIDE;
    }
    return QUARRIX_INDEX_VALID;
}

static inline enum quarrix_index_problem quarrix_library_rout12_index_problem(int32_t n) {
    return n > QUARRIX_MAX_COMPONENTS ? QUARRIX_TOO_MANY_COMPONENTS : QUARRIX_INDEX_VALID;
}

static inline enum quarrix_index_problem quarrix_library_rout_index_problem(int32_t n, int32_t m, int32_t k1,
                                                                            int32_t k2) {
    if (n > QUARRIX_MAX_COMPONENTS) {
        return QUARRIX_TOO_MANY_COMPONENTS;
    }
    if (m < 0) {
        return QUARRIX_INDEX_VALID;
    }
    if (k1 < 1 || k1 > QUARRIX_MAX_COMPONENTS) {
        return QUARRIX_K1_OUTSIDE;
    }
    if (k2 < 1 || k2 > QUARRIX_MAX_COMPONENTS) {
        return QUARRIX_K2_OUTSIDE;
    }
    if (m > QUARRIX_MAX_ORDER) {
        return QUARRIX_ORDER_OUTSIDE;
    }
    return QUARRIX_INDEX_VALID;
}

static inline int32_t quarrix_rout_entries_read(int32_t n, int32_t m, int32_t k1, int32_t k2) {
    int32_t entries = n > 0 ? n : 0;
    if (m >= 0) {
        entries = k1 > entries ? k1 : entries;
        entries = k2 > entries ? k2 : entries;
    }
    return entries;
}

#ifdef __cplusplus
}
#endif

#endif
