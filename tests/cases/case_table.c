/*
 * Turns a case number into one complete set of call inputs, so a case can be built alone and in
 * any order. Numbers 0 to 47 are hand-picked; random groups follow for QUARRIX_ROUT12, for
 * QUARRIX_ROUT, and for QUARRIX_ROUT with large M. The builders start from the same base inputs
 * and overwrite some of them. The generator is seeded from the number itself, so moving a case or
 * adding a draw changes the inputs behind the expected lines the runners compare.
 */
#include "case_table.h"

#include <string.h>

/* A 32-bit linear congruential generator: integer arithmetic only, the same
 * sequence everywhere. */
static uint32_t next_random(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    /* The low bits of such a generator cycle quickly, the lowest merely alternating, so eight are
       dropped; results lie below 2^24. */
    return *state >> 8;
}

/* A value in [low, low + span] on a grid of 1/4096, formed exactly but for
 * the one division. */
static double grid_value(uint32_t* state, int low, int span) {
    const uint32_t steps = (uint32_t)span * 4096u;
    /* The + 1 lets both ends occur: with span 4 the draw runs from 0 to 16384, adding 0 to 4. */
    return (double)low + (double)(next_random(state) % (steps + 1u)) / 4096.0;
}

static void fill_components(quarrix_case* k, uint32_t* state, int count, int low, int span) {
    int i;
    for (i = 0; i < count && i < 101; ++i) {
        /* With low 0 these offsets keep the components above zero, a at 1/64 or more. */
        k->a[i] = grid_value(state, low, span) + 1.0 / 64.0;
        k->b[i] = grid_value(state, low, span) + 1.0 / 32.0;
        k->c[i] = grid_value(state, low, span) + 1.0 / 16.0;
    }
}

static void base_case(quarrix_case* k, int routine) {
    int i;
    memset(k, 0, sizeof *k);
    k->routine = routine;
    for (i = 0; i < 101; ++i) {
        k->a[i] = 1.0 + i / 8.0;
        k->b[i] = 1.0 + i / 64.0;
        k->c[i] = 1.5 - i / 128.0;
    }
    k->n = 3;
    k->w = 1.0;
    k->x = 1.0;
    k->m = 2;
    k->k1 = 1;
    k->k2 = 2;
    k->initial_res = -12345.5;
}

/* Hand-picked cases: the switch points, the IEEE paths, the index errors. */
#define FIXED_CASES 48
static void fixed_case(int index, quarrix_case* k) {
    const double inf = 1.0 / 0.0 * 1.0;
    const double nan = inf - inf;
    const double tiny = 4.9406564584124654e-324;
    /* Each setting runs twice in a row: indexes 16 and 17 both reach case 8, first as
       QUARRIX_ROUT12, then as QUARRIX_ROUT. */
    const int routine = index % 2 == 0 ? QUARRIX_ROUT12 : QUARRIX_ROUT;
    base_case(k, routine);
    switch (index / 2) {
    case 0: k->a[0] = 25.0; k->b[0] = 1.0; k->c[0] = 1.0; k->x = 2.0; k->n = 1; break; /* Z = 10 */
    case 1: k->a[0] = 25.0; k->b[0] = 1.0; k->c[0] = 1.0; k->x = 1.9999999999999998; k->n = 1; break;
    case 2: k->a[1] = 0.0; break;
    case 3: k->c[2] = 0.0; break;
    case 4: k->b[0] = -k->b[0]; break;
    case 5: k->n = 0; break;
    case 6: k->n = -5; break;
    case 7: k->n = 101; k->m = 1; k->k1 = 50; k->k2 = 101; break;
    case 8: k->n = 102; break;                     /* index error */
    case 9: k->a[1] = nan; break;
    case 10: k->b[1] = inf; break;
    case 11: k->x = -0.0; break;
    case 12: k->x = 0.0; break;
    case 13: k->b[0] = 0.0; break;
    case 14: k->a[0] = -1.0; break;
    case 15: k->c[0] = tiny; break;
    case 16: k->x = 1e6; break;                    /* small Z: ascending series */
    case 17: k->b[0] = 3e5; k->b[1] = 2e5; break;  /* Z near 1e-10 */
    case 18: k->a[0] = 4.0e6; k->x = 0.5; break;   /* Z in the thousands */
    case 19: k->m = -1; k->k1 = 0; k->k2 = 500; break;
    case 20: k->m = 21; break;                     /* index error */
    case 21: k->m = 3; k->k1 = 0; break;           /* index error */
    case 22: k->m = 3; k->k2 = 102; break;         /* index error */
    case 23: k->m = 6; k->k1 = 2; k->k2 = 2; k->w = 0.0; break;
    }
}

#define RANDOM_PRODUCT_CASES 120
#define RANDOM_SERIES_CASES 240
#define HIGH_ORDER_CASES 4

int quarrix_case_count(void) { return FIXED_CASES + RANDOM_PRODUCT_CASES + RANDOM_SERIES_CASES + HIGH_ORDER_CASES; }

void quarrix_case_make(int index, quarrix_case* k) {
    uint32_t state = 2654435761u ^ (uint32_t)index;
    int i;
    /* Neighbouring seeds differ only in low bits, which the shift drops; the discarded draws carry
       the difference upward. */
    for (i = 0; i < 4; ++i) {
        next_random(&state);
    }
    if (index < FIXED_CASES) {
        fixed_case(index, k);
        return;
    }
    index -= FIXED_CASES;
    if (index < RANDOM_PRODUCT_CASES) {
        base_case(k, QUARRIX_ROUT12);
        k->n = 1 + (int32_t)(next_random(&state) % 101u);
        /* Components from index N on keep base_case's values. */
        fill_components(k, &state, k->n, 0, 3);
        k->x = grid_value(&state, 0, 4) + 1.0 / 128.0;
        return;
    }
    index -= RANDOM_PRODUCT_CASES;
    base_case(k, QUARRIX_ROUT);
    if (index < RANDOM_SERIES_CASES) {
        k->n = (int32_t)(next_random(&state) % 8u);
        k->m = (int32_t)(next_random(&state) % 9u);
    } else {
        k->n = 3;
        /* M runs from 17 to 20, just short of the 21 that fixed_case marks as an index error. */
        k->m = 17 + (int32_t)(next_random(&state) % 4u);
    }
    fill_components(k, &state, 101, 0, 2);
    /* N + 2 is at least 2, so the modulus is never zero; K1 and K2 are drawn separately and may
       come in either order. */
    k->k1 = 1 + (int32_t)(next_random(&state) % (uint32_t)(k->n + 2));
    k->k2 = 1 + (int32_t)(next_random(&state) % (uint32_t)(k->n + 2));
    k->w = grid_value(&state, -2, 4);
    k->x = grid_value(&state, 0, 1) + 1.0 / 64.0;
}
