/* The host-state matrix: both libraries, loaded by file name as a host
 * loads them, called in every floating-point state a host may leave:
 *
 *   x87 precision 24, 53 and 64 bits; x87 rounding down, up, toward zero;
 *   x87 exceptions unmasked as Delphi runs (control word 0x1372); MXCSR
 *   rounding down, up, toward zero; MXCSR invalid, divide-by-zero and
 *   overflow unmasked (0x1900, Delphi's 64-bit setting); flush-to-zero,
 *   denormals-are-zero and both; MXCSR entered with every flag already set;
 *   and all of the hostile settings at once.
 *
 * A table of random calls (both Bessel paths, M = 0..20, N up to 101,
 * special values and inputs whose intermediates overflow) is evaluated once
 * in the program's own state; in every other state each call must give the
 * same RES bits, must not trap (a trap ends the program), and must leave
 * MXCSR, the x87 control word and the x87 flags exactly as they were set
 * before the call.
 *
 *   host_state_matrix QUARRIX1_2_LIBRARY QUARRIX1_3_LIBRARY
 */
#include <inttypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"
#include "quarrix/quarrix_loader.h"

#if !defined(__i386__) && !defined(__x86_64__)
#error "the host-state matrix sets x86 control registers"
#endif

/* ---- the x86 control and status registers ---- */

static uint32_t read_mxcsr(void) {
    uint32_t value;
    __asm__ __volatile__("stmxcsr %0" : "=m"(value) : : "memory");
    return value;
}

static void write_mxcsr(uint32_t value) { __asm__ __volatile__("ldmxcsr %0" : : "m"(value) : "memory"); }

static uint16_t read_x87_control(void) {
    uint16_t value;
    __asm__ __volatile__("fnstcw %0" : "=m"(value) : : "memory");
    return value;
}

static void write_x87_control(uint16_t value) { __asm__ __volatile__("fldcw %0" : : "m"(value) : "memory"); }

/* The x87 exception flags, stack fault and error summary (bits 0-7). */
static uint16_t read_x87_flags(void) {
    uint16_t value;
    __asm__ __volatile__("fnstsw %0" : "=m"(value) : : "memory");
    return (uint16_t)(value & 0x00ffu);
}

static void clear_x87_flags(void) { __asm__ __volatile__("fnclex" : : : "memory"); }

enum {
    MXCSR_FLAGS = 0x003f,
    MXCSR_DAZ = 0x0040,
    MXCSR_MASKS = 0x1f80,
    MXCSR_ROUND_DOWN = 0x2000,
    MXCSR_ROUND_UP = 0x4000,
    MXCSR_ROUND_ZERO = 0x6000,
    MXCSR_FTZ = 0x8000,
    MXCSR_DELPHI = 0x1900, /* invalid, divide-by-zero, overflow unmasked */
    X87_PRECISION_BITS = 0x0300,
    X87_ROUNDING_BITS = 0x0c00,
    X87_DELPHI = 0x1372 /* 64-bit precision, invalid, zero-divide, overflow unmasked */
};

/* A state: the MXCSR and x87 control word to call with, each either given
 * whole or derived from the program's own by replacing some bits. */
typedef struct {
    const char* name;
    uint32_t mxcsr_clear, mxcsr_set;
    uint16_t x87_clear, x87_set;
} host_state;

static const host_state STATES[] = {
    {"default", 0, 0, 0, 0},
    {"x87 precision 24 bits", 0, 0, X87_PRECISION_BITS, 0x0000},
    {"x87 precision 53 bits", 0, 0, X87_PRECISION_BITS, 0x0200},
    {"x87 precision 64 bits", 0, 0, X87_PRECISION_BITS, 0x0300},
    {"x87 rounding down", 0, 0, X87_ROUNDING_BITS, 0x0400},
    {"x87 rounding up", 0, 0, X87_ROUNDING_BITS, 0x0800},
    {"x87 rounding toward zero", 0, 0, X87_ROUNDING_BITS, 0x0c00},
    {"x87 exceptions unmasked (0x1372)", 0, 0, 0xffff, X87_DELPHI},
    {"MXCSR rounding down", 0xffff, MXCSR_MASKS | MXCSR_ROUND_DOWN, 0, 0},
    {"MXCSR rounding up", 0xffff, MXCSR_MASKS | MXCSR_ROUND_UP, 0, 0},
    {"MXCSR rounding toward zero", 0xffff, MXCSR_MASKS | MXCSR_ROUND_ZERO, 0, 0},
    {"MXCSR exceptions unmasked (0x1900)", 0xffff, MXCSR_DELPHI, 0, 0},
    {"MXCSR flush-to-zero", 0xffff, MXCSR_MASKS | MXCSR_FTZ, 0, 0},
    {"MXCSR denormals-are-zero", 0xffff, MXCSR_MASKS | MXCSR_DAZ, 0, 0},
    {"MXCSR flush-to-zero and denormals-are-zero", 0xffff, MXCSR_MASKS | MXCSR_FTZ | MXCSR_DAZ, 0, 0},
    {"MXCSR with every flag already set", 0xffff, MXCSR_MASKS | MXCSR_FLAGS, 0, 0},
    {"all hostile at once", 0xffff, MXCSR_DELPHI | MXCSR_ROUND_DOWN | MXCSR_FTZ | MXCSR_DAZ, 0xffff,
     X87_DELPHI | 0x0400},
};
#define STATE_COUNT ((int)(sizeof STATES / sizeof STATES[0]))

/* ---- the calls ---- */

enum { ROUT12 = 12, ROUT = 13 };

typedef struct {
    int routine;
    int32_t n, m, k1, k2;
    double w, x;
    double a[101], b[101], c[101];
} call_input;

#define CALL_COUNT 10000

/* splitmix64: integer arithmetic only. */
static uint64_t next_random(uint64_t* state) {
    uint64_t z = (*state += UINT64_C(0x9e3779b97f4a7c15));
    z = (z ^ (z >> 30)) * UINT64_C(0xbf58476d1ce4e5b9);
    z = (z ^ (z >> 27)) * UINT64_C(0x94d049bb133111eb);
    return z ^ (z >> 31);
}

static double from_bits(uint64_t bits) {
    double value;
    memcpy(&value, &bits, sizeof value);
    return value;
}

static uint64_t bits_of(double value) {
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    return bits;
}

/* A positive value 2^e (1 + f), e uniform in [-spread, spread], f random:
 * log-uniform over the range, built from bits. */
static double log_uniform(uint64_t* state, int spread) {
    const uint64_t r = next_random(state);
    const int exponent = (int)(r % (uint64_t)(2 * spread + 1)) - spread;
    return from_bits(((uint64_t)(1023 + exponent) << 52) | (next_random(state) >> 12));
}

/* Now and then a value no ordinary input has. */
static double maybe_special(uint64_t* state, double value) {
    static const uint64_t SPECIAL_BITS[] = {
        UINT64_C(0x0000000000000000), UINT64_C(0x8000000000000000), /* +0, -0 */
        UINT64_C(0x7ff0000000000000), UINT64_C(0xfff0000000000000), /* +inf, -inf */
        UINT64_C(0x7ff8000000000000), UINT64_C(0xfff8000000000001), /* NaNs */
        UINT64_C(0xbff0000000000000),                               /* -1 */
        UINT64_C(0x0000000000000001), UINT64_C(0x000fffffffffffff), /* subnormal */
        UINT64_C(0x0010000000000000),                               /* DBL_MIN */
        UINT64_C(0x7e37e43c8800759c), UINT64_C(0x01a56e1fc2f8f359), /* 1e300, 1e-300 */
    };
    const uint64_t r = next_random(state);
    if (r % 64 != 0) {
        return value;
    }
    return from_bits(SPECIAL_BITS[(r >> 8) % (sizeof SPECIAL_BITS / sizeof SPECIAL_BITS[0])]);
}

/* A component whose Bessel argument Z = 4 sqrt(A) sqrt(C) / (B^2 X) is near
 * TARGET: A = (Z B^2 X / (4 sqrt(C)))^2, formed without a square root by
 * choosing C = s^2. */
static void component_near(uint64_t* state, double target, double x, double* a, double* b, double* c) {
    const double s = log_uniform(state, 2);
    double q;
    *b = log_uniform(state, 1);
    q = (target * (*b * *b) * x) / (4.0 * s);
    *c = s * s;
    *a = q * q;
}

static void random_call(uint64_t* state, int index, call_input* call) {
    static const double Z_TARGETS[] = {0.5, 3.74, 3.75, 3.76, 6.0, 9.9, 10.0, 10.1, 10.5, 15.0, 30.0, 50.0};
    int i;
    memset(call, 0, sizeof *call);
    call->routine = index % 2 == 0 ? ROUT12 : ROUT;
    call->n = (int32_t)(1 + next_random(state) % 101);
    call->m = (int32_t)(next_random(state) % 21);
    call->k1 = (int32_t)(1 + next_random(state) % 101);
    call->k2 = next_random(state) % 4 == 0 ? call->k1 : (int32_t)(1 + next_random(state) % 101);
    call->w = maybe_special(state, log_uniform(state, 4));
    call->x = maybe_special(state, log_uniform(state, 5));
    for (i = 0; i < 101; ++i) {
        call->a[i] = i % 4 == 0 ? maybe_special(state, log_uniform(state, 8)) : log_uniform(state, 8);
        call->b[i] = i % 4 == 1 ? maybe_special(state, log_uniform(state, 3)) : log_uniform(state, 3);
        call->c[i] = i % 4 == 2 ? maybe_special(state, log_uniform(state, 6)) : log_uniform(state, 6);
    }
    /* Half the singled-out components sit near a switch point or in the
     * large-argument range; the product of many others may under- or
     * overflow, as it does for hosts. */
    if (next_random(state) % 2 == 0) {
        const double target = Z_TARGETS[next_random(state) % (sizeof Z_TARGETS / sizeof Z_TARGETS[0])];
        component_near(state, target, call->x, &call->a[call->k1 - 1], &call->b[call->k1 - 1],
                       &call->c[call->k1 - 1]);
    }
    if (next_random(state) % 4 != 0) {
        call->n = (int32_t)(1 + next_random(state) % 6);
    }
}

/* Inputs that trapped with exceptions unmasked before the exports set
 * their own environment: intermediates overflowing inside the series of a
 * finite result, and a subnormal A. */
static void fixed_call(int which, call_input* call) {
    int i;
    memset(call, 0, sizeof *call);
    for (i = 0; i < 101; ++i) {
        call->a[i] = 1.0 + i / 8.0;
        call->b[i] = 1.0 + i / 64.0;
        call->c[i] = 1.5 - i / 128.0;
    }
    call->routine = ROUT;
    call->n = 1;
    call->m = 17;
    call->k1 = call->k2 = 1;
    call->w = 1.0;
    call->x = 222.0;
    call->a[0] = 4.84e4;
    call->b[0] = 1.53e-3;
    call->c[0] = 1.29;
    switch (which) {
    case 0: break;
    case 1: call->n = 3; call->k2 = 2; break;
    case 2: call->a[0] = 4.9406564584124654e-324; call->x = 1.0; call->b[0] = 1.0; call->m = 3; break;
    case 3: call->a[0] = 4.9406564584124654e-324; call->x = 1.0; call->b[0] = 1.0; call->routine = ROUT12; break;
    case 4: call->m = 20; call->a[0] = 2.0e5; break;
    case 5: call->n = 102; call->routine = ROUT12; break; /* index errors: RES untouched */
    default: call->m = 21; break;
    }
}
#define FIXED_CALLS 7

static call_input calls[CALL_COUNT];
static uint64_t expected[CALL_COUNT];

/* The routine NAME of the library at PATH, or the end of the program. */
static void (*routine_or_exit(const char* path, const char* name))(void) {
    char reason[512];
    void (*routine)(void) = quarrix_load_routine(path, name, reason, sizeof reason);
    if (!routine) {
        fprintf(stderr, "host_state_matrix: cannot load %s from %s: %s\n", name, path, reason);
        exit(2);
    }
    return routine;
}

static DLL_ROUT12_FN rout12;
static DLL_ROUT_FN rout;

/* RES's bits before a call: a signalling NaN, which no call writes. */
#define UNWRITTEN UINT64_C(0x7ff4dead0000beef)

/* One call, with nothing but the call between setting and reading the
 * registers; the program's own state is back before anything else runs. */
typedef struct {
    uint64_t res;
    uint32_t mxcsr;
    uint16_t x87_control, x87_flags;
} call_outcome;

static call_outcome run_in_state(const call_input* call, uint32_t mxcsr, uint16_t x87_control,
                                 uint32_t own_mxcsr, uint16_t own_x87_control) {
    call_outcome outcome;
    const uint64_t unwritten = UNWRITTEN;
    double res;
    /* Copied, not returned from a function: the 32-bit convention returns
     * a double on the x87 stack, whose load would quiet the signalling NaN. */
    memcpy(&res, &unwritten, sizeof res);
    clear_x87_flags();
    write_x87_control(x87_control);
    write_mxcsr(mxcsr);
    if (call->routine == ROUT12) {
        rout12(&call->n, call->a, call->b, call->c, &call->x, NULL, &res);
    } else {
        rout(&call->n, call->a, call->b, call->c, &call->w, &call->x, &call->m, &call->k1, &call->k2, &res);
    }
    outcome.mxcsr = read_mxcsr();
    outcome.x87_control = read_x87_control();
    outcome.x87_flags = read_x87_flags();
    write_mxcsr(own_mxcsr);
    clear_x87_flags();
    write_x87_control(own_x87_control);
    outcome.res = bits_of(res);
    return outcome;
}

int main(int argc, char** argv) {
    uint64_t seed = UINT64_C(20261223);
    int i, s, failed_states = 0;
    uint32_t own_mxcsr;
    uint16_t own_x87_control;
    if (argc != 3) {
        fprintf(stderr, "usage: %s QUARRIX1_2_LIBRARY QUARRIX1_3_LIBRARY\n", argv[0]);
        return 2;
    }
    rout12 = (DLL_ROUT12_FN)routine_or_exit(argv[1], "DLL_ROUT12");
    rout = (DLL_ROUT_FN)routine_or_exit(argv[2], "DLL_ROUT");
    for (i = 0; i < CALL_COUNT; ++i) {
        if (i < FIXED_CALLS) {
            fixed_call(i, &calls[i]);
        } else {
            random_call(&seed, i, &calls[i]);
        }
    }
    own_mxcsr = read_mxcsr() & ~(uint32_t)MXCSR_FLAGS; /* the flags the table's making raised */
    write_mxcsr(own_mxcsr);
    own_x87_control = read_x87_control();
    for (i = 0; i < CALL_COUNT; ++i) {
        expected[i] = run_in_state(&calls[i], own_mxcsr, own_x87_control, own_mxcsr, own_x87_control).res;
    }
    printf("host-state matrix: %d calls per state; the program's own MXCSR 0x%04x, x87 control 0x%04x\n",
           CALL_COUNT, (unsigned)own_mxcsr, (unsigned)own_x87_control);
    for (s = 0; s < STATE_COUNT; ++s) {
        const host_state* state = &STATES[s];
        const uint32_t mxcsr = (own_mxcsr & ~state->mxcsr_clear) | state->mxcsr_set;
        const uint16_t x87_control = (uint16_t)((own_x87_control & ~state->x87_clear) | state->x87_set);
        int differing = 0, changed = 0, nan_results = 0, unwritten = 0, finite = 0;
        for (i = 0; i < CALL_COUNT; ++i) {
            const call_outcome outcome = run_in_state(&calls[i], mxcsr, x87_control, own_mxcsr, own_x87_control);
            if (outcome.res != expected[i]) {
                if (differing++ < 3) {
                    printf("  call %d: RES 0x%016" PRIx64 ", in the program's state 0x%016" PRIx64 "\n", i,
                           outcome.res, expected[i]);
                }
            }
            if (outcome.mxcsr != mxcsr || outcome.x87_control != x87_control || outcome.x87_flags != 0) {
                if (changed++ < 3) {
                    printf("  call %d: MXCSR 0x%04x (set 0x%04x), x87 control 0x%04x (set 0x%04x), x87 flags 0x%02x\n",
                           i, (unsigned)outcome.mxcsr, (unsigned)mxcsr, (unsigned)outcome.x87_control,
                           (unsigned)x87_control, (unsigned)outcome.x87_flags);
                }
            }
            nan_results += (outcome.res & UINT64_C(0x7fffffffffffffff)) > UINT64_C(0x7ff0000000000000) &&
                           outcome.res != UNWRITTEN;
            unwritten += outcome.res == UNWRITTEN;
            finite += (outcome.res & UINT64_C(0x7ff0000000000000)) != UINT64_C(0x7ff0000000000000);
        }
        printf("%-44s MXCSR 0x%04x x87 0x%04x: %d differ, %d changed the state (%d finite, %d NaN, %d unwritten)\n",
               state->name, (unsigned)mxcsr, (unsigned)x87_control, differing, changed, finite, nan_results, unwritten);
        failed_states += differing != 0 || changed != 0;
    }
    /* Every NaN result is the one quiet NaN, and index errors write nothing. */
    for (i = 0; i < CALL_COUNT; ++i) {
        const int is_nan = (expected[i] & UINT64_C(0x7fffffffffffffff)) > UINT64_C(0x7ff0000000000000);
        if (is_nan && expected[i] != UNWRITTEN && expected[i] != UINT64_C(0x7ff8000000000000)) {
            printf("call %d: NaN result 0x%016" PRIx64 " is not the canonical NaN\n", i, expected[i]);
            ++failed_states;
        }
    }
    if (expected[5] != UNWRITTEN || expected[6] != UNWRITTEN) {
        printf("an index error wrote RES\n");
        ++failed_states;
    }
    printf("host-state matrix: %d states, %s\n", STATE_COUNT, failed_states == 0 ? "all as in the program's state" : "FAILED");

    return failed_states == 0 ? 0 : 1;
}
