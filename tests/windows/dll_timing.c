/* Times the exports of the DLLs given, as a Windows host calls them: the
 * minimum over interleaved repetitions of the time per call, for
 * DLL_ROUT12 at N = 1, 3 and 10 and DLL_ROUT at N = 3 and M = 0, 5, 10, 20,
 * and DLL_ROUT12 at N = 1 once more with the x87 control word of a host
 * built by MSVC (0x027f, 53-bit precision; MinGW's start-up leaves 0x037f).
 * Run by hand under Wine (or on Windows) for the 32-bit and the 64-bit
 * DLLs, to compare them in one session; not a test (timings on a shared
 * machine prove nothing alone).
 *
 *   wine dll_timing.exe Quarrix1_2.dll Quarrix1_3.dll */
#include <stdint.h>
#include <stdio.h>
#include <windows.h>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"

#define REPETITIONS 9

static double seconds_now(void) {
    LARGE_INTEGER count, frequency;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&frequency);
    return (double)count.QuadPart / (double)frequency.QuadPart;
}

static double A[101], B[101], C[101];

static double time_rout12(DLL_ROUT12_FN rout12, int32_t n, int calls) {
    double x = 2.0, res = 0.0, sum = 0.0;
    double start = seconds_now();
    for (int i = 0; i < calls; ++i) {
        rout12(&n, A, B, C, &x, NULL, &res);
        sum += res;
    }
    double elapsed = seconds_now() - start;
    volatile double keep = sum;  /* the calls are kept */
    (void)keep;
    return elapsed / calls;
}

static uint16_t x87_control(void) {
    uint16_t value;
    __asm__ __volatile__("fnstcw %0" : "=m"(value) : : "memory");
    return value;
}

static void set_x87_control(uint16_t value) { __asm__ __volatile__("fldcw %0" : : "m"(value) : "memory"); }

static double time_rout(DLL_ROUT_FN rout, int32_t m, int calls) {
    int32_t n = 3, k1 = 1, k2 = 3;
    double w = 1.5, x = 2.0, res = 0.0, sum = 0.0;
    double start = seconds_now();
    for (int i = 0; i < calls; ++i) {
        rout(&n, A, B, C, &w, &x, &m, &k1, &k2, &res);
        sum += res;
    }
    double elapsed = seconds_now() - start;
    volatile double keep = sum;
    (void)keep;
    return elapsed / calls;
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: dll_timing Quarrix1_2.dll Quarrix1_3.dll\n");
        return 2;
    }
    DLL_ROUT12_FN rout12 = (DLL_ROUT12_FN)(uintptr_t)GetProcAddress(LoadLibraryA(argv[1]), "DLL_ROUT12");
    DLL_ROUT_FN rout = (DLL_ROUT_FN)(uintptr_t)GetProcAddress(LoadLibraryA(argv[2]), "DLL_ROUT");
    if (!rout12 || !rout) {
        fprintf(stderr, "dll_timing: cannot load the routines\n");
        return 1;
    }
    static const double base[3][3] = {{1.0, 1.0, 1.0}, {25.0, 1.0, 1.0}, {0.5, 0.8, 2.0}};
    for (int i = 0; i < 101; ++i) {
        A[i] = base[i % 3][0] * (1.0 + 0.01 * i);
        B[i] = base[i % 3][1];
        C[i] = base[i % 3][2];
    }
    static const int32_t ns[3] = {1, 3, 10};
    static const int32_t ms[4] = {0, 5, 10, 20};
    double best12[3] = {1e30, 1e30, 1e30}, best[4] = {1e30, 1e30, 1e30, 1e30}, best_msvc = 1e30;
    const uint16_t own_control = x87_control();
    for (int r = 0; r < REPETITIONS; ++r) {
        set_x87_control(0x027f);
        double t_msvc = time_rout12(rout12, 1, 200000);
        set_x87_control(own_control);
        best_msvc = t_msvc < best_msvc ? t_msvc : best_msvc;
        for (int k = 0; k < 3; ++k) {
            double t = time_rout12(rout12, ns[k], 200000);
            best12[k] = t < best12[k] ? t : best12[k];
        }
        for (int k = 0; k < 4; ++k) {
            double t = time_rout(rout, ms[k], ms[k] >= 20 ? 300 : ms[k] >= 10 ? 2000 : 20000);
            best[k] = t < best[k] ? t : best[k];
        }
    }
    printf("%d-bit: DLL_ROUT12 N = 1 %.1f ns (x87 control 0x027f: %.1f ns), N = 3 %.1f ns, N = 10 %.1f ns; "
           "DLL_ROUT N = 3 M = 0 %.2f us, M = 5 %.2f us, M = 10 %.2f us, M = 20 %.2f us\n",
           (int)(8 * sizeof(void*)), best12[0] * 1e9, best_msvc * 1e9, best12[1] * 1e9, best12[2] * 1e9,
           best[0] * 1e6, best[1] * 1e6, best[2] * 1e6, best[3] * 1e6);
    return 0;
}
