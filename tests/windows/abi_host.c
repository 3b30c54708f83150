/* A Windows host that checks the binary interface of both DLLs as a real
 * host meets it:
 *
 *   - LoadLibrary finds the DLL and its entry function ran on process
 *     attach (the loader marks the module as attached and, because the
 *     entry function called DisableThreadLibraryCalls, as excluded from
 *     thread notifications);
 *   - GetProcAddress resolves the plain and the decorated name to one
 *     address, and calls through both give the same RES;
 *   - on 32-bit Windows the routine is stdcall: the stack pointer is the
 *     same before the call and after it, measured in assembly around a call
 *     that pushes the arguments itself.  A deliberately cdecl build, given as
 *     the optional third argument, must fail that same measurement;
 *   - index errors leave RES as it was and the host running.
 *
 *   abi_host QUARRIX1_2_DLL QUARRIX1_3_DLL [CDECL_CONTROL_DLL]
 */
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>
#include <winternl.h>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"

typedef DLL_ROUT12_FN dll_rout12_fn;
typedef DLL_ROUT_FN dll_rout_fn;

static int failures = 0;

static void check(int passed, const char* what, const char* library) {
    printf("%s: %s (%s)\n", passed ? "ok" : "FAIL", what, library);
    if (!passed) {
        ++failures;
    }
}

static uint64_t bits_of(double x) {
    uint64_t u;
    memcpy(&u, &x, sizeof u);
    return u;
}

/* The loader's record of a module, as far as its flags (the documented
 * layout of LDR_DATA_TABLE_ENTRY; winternl.h hides these fields). */
typedef struct {
    LIST_ENTRY in_load_order;
    LIST_ENTRY in_memory_order;
    LIST_ENTRY in_initialization_order;
    void* dll_base;
    void* entry_point;
    ULONG size_of_image;
    UNICODE_STRING full_name;
    UNICODE_STRING base_name;
    ULONG flags;
} loader_entry;

enum {
    LOADER_NO_THREAD_CALLS = 0x00040000,  /* set by DisableThreadLibraryCalls */
    LOADER_PROCESS_ATTACHED = 0x00080000, /* the entry function saw process attach */
};

/* The process environment block, read from the thread's TEB. */
static PEB* process_environment_block(void) {
    PEB* peb;
#if defined(__x86_64__)
    __asm__("movq %%gs:0x60, %0" : "=r"(peb));
#else
    __asm__("movl %%fs:0x30, %0" : "=r"(peb));
#endif
    return peb;
}

static ULONG loader_flags_of(HMODULE module) {
    LIST_ENTRY* head = &process_environment_block()->Ldr->InMemoryOrderModuleList;
    LIST_ENTRY* link;
    for (link = head->Flink; link != head; link = link->Flink) {
        const loader_entry* entry = CONTAINING_RECORD(link, loader_entry, in_memory_order);
        if (entry->dll_base == (void*)module) {
            return entry->flags;
        }
    }
    return 0;
}

#if defined(__i386__)
/* A call as the assembly below makes it. */
typedef struct {
    void* routine;
    void* const* args;
    int32_t count;
} measured_call;

/* Pushes the COUNT pointer arguments right to left, calls the routine and
 * returns how far the stack pointer moved across the call: 0 when the
 * callee removed its arguments (stdcall), -4 COUNT when it left them
 * (cdecl).  ESI keeps the stack pointer and EDI the call's description
 * across the call (both are callee-saved), and the stack pointer is
 * restored either way. */
static int32_t stack_drift_of_call(const measured_call* call) {
    int32_t drift;
    __asm__ volatile(
        "movl %%esp, %%esi\n\t"
        "movl 8(%%edi), %%ecx\n\t"
        "movl 4(%%edi), %%edx\n"
        "1:\n\t"
        "testl %%ecx, %%ecx\n\t"
        "jz 2f\n\t"
        "pushl -4(%%edx,%%ecx,4)\n\t"
        "decl %%ecx\n\t"
        "jmp 1b\n"
        "2:\n\t"
        "call *(%%edi)\n\t"
        "movl %%esp, %%eax\n\t"
        "subl %%esi, %%eax\n\t"
        "movl %%esi, %%esp\n\t"
        : "=a"(drift)
        : "D"(call)
        : "ecx", "edx", "esi", "memory", "cc", "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7");
    return drift;
}
#endif

/* Example inputs: three components, every element of the 101 filled. */
typedef struct {
    int32_t n, m, k1, k2;
    double a[101], b[101], c[101];
    double w, x;
} inputs;

static void example_inputs(inputs* in) {
    int i;
    for (i = 0; i < 101; ++i) {
        in->a[i] = 1.0 + i / 8.0;
        in->b[i] = 1.0 + i / 64.0;
        in->c[i] = 1.5 - i / 128.0;
    }
    in->n = 3;
    in->m = 4;
    in->k1 = 1;
    in->k2 = 2;
    in->w = 0.75;
    in->x = 1.25;
}

static const double untouched = -12345.5;

static double call_rout12(void* routine, const inputs* in) {
    double res = untouched;
    ((dll_rout12_fn)(uintptr_t)routine)(&in->n, in->a, in->b, in->c, &in->x, NULL, &res);
    return res;
}

static double call_rout(void* routine, const inputs* in) {
    double res = untouched;
    ((dll_rout_fn)(uintptr_t)routine)(&in->n, in->a, in->b, in->c, &in->w, &in->x, &in->m, &in->k1, &in->k2, &res);
    return res;
}

typedef double (*caller)(void* routine, const inputs* in);

typedef struct {
    const char* path;
    const char* plain_name;
    const char* decorated_name;
    caller call;
} library_under_test;

static void* load_routine(const library_under_test* lib, HMODULE* module, void** decorated) {
    void* plain;
    *module = LoadLibraryA(lib->path);
    check(*module != NULL, "LoadLibrary", lib->path);
    if (!*module) {
        return NULL;
    }
    plain = (void*)(uintptr_t)GetProcAddress(*module, lib->plain_name);
    *decorated = (void*)(uintptr_t)GetProcAddress(*module, lib->decorated_name);
    check(plain != NULL && *decorated != NULL, "GetProcAddress finds the plain and the decorated name", lib->path);
    check(plain == *decorated, "both names are one address", lib->path);
    return plain;
}

static void check_entry_function(HMODULE module, const char* path) {
    const ULONG flags = loader_flags_of(module);
    printf("     loader flags %08lx\n", (unsigned long)flags);
    check((flags & LOADER_PROCESS_ATTACHED) != 0, "the entry function ran on process attach", path);
    check((flags & LOADER_NO_THREAD_CALLS) != 0, "the entry function disabled thread notifications", path);
}

#if defined(__i386__)
/* The argument list of either routine as the pointers a stdcall host pushes. */
static int32_t stack_drift_of(const library_under_test* lib, void* routine, inputs* in, double* res) {
    void* rout12_args[7] = {&in->n, in->a, in->b, in->c, &in->x, NULL, res};
    void* rout_args[10] = {&in->n, in->a, in->b, in->c, &in->w, &in->x, &in->m, &in->k1, &in->k2, res};
    const measured_call rout12_call = {routine, rout12_args, 7};
    const measured_call rout_call = {routine, rout_args, 10};
    return stack_drift_of_call(lib->call == call_rout12 ? &rout12_call : &rout_call);
}
#endif

static void check_index_errors(const library_under_test* lib, void* routine) {
    /* Each row breaks one bound; RES must keep its bits. */
    static const struct {
        int32_t n, m, k1, k2;
    } rows[] = {{102, 2, 1, 2}, {1000000, 2, 1, 2}, {3, 21, 1, 2}, {3, 2, 0, 2}, {3, 2, 1, 102}};
    const int row_count = lib->call == call_rout12 ? 2 : 5;
    int i, kept = 1;
    inputs in;
    example_inputs(&in);
    for (i = 0; i < row_count; ++i) {
        in.n = rows[i].n;
        in.m = rows[i].m;
        in.k1 = rows[i].k1;
        in.k2 = rows[i].k2;
        kept = kept && bits_of(lib->call(routine, &in)) == bits_of(untouched);
    }
    check(kept, "index errors leave RES untouched and the host running", lib->path);
}

static void check_library(const library_under_test* lib) {
    HMODULE module;
    void* decorated;
    void* plain = load_routine(lib, &module, &decorated);
    inputs in;
    double by_plain, by_decorated;
    if (!plain || !decorated) {
        return;
    }
    check_entry_function(module, lib->path);
    example_inputs(&in);
    by_plain = lib->call(plain, &in);
    by_decorated = lib->call(decorated, &in);
    printf("     RES = %.17g\n", by_plain);
    check(bits_of(by_plain) != bits_of(untouched), "the call writes RES", lib->path);
    check(bits_of(by_plain) == bits_of(by_decorated), "both names give the same RES", lib->path);
#if defined(__i386__)
    {
        double res = untouched;
        const int32_t drift = stack_drift_of(lib, plain, &in, &res);
        printf("     stack pointer moved by %ld bytes across the call\n", (long)drift);
        check(drift == 0, "stdcall: the routine removed its arguments", lib->path);
        check(bits_of(res) == bits_of(by_plain), "the assembly call gives the same RES", lib->path);
    }
#endif
    check_index_errors(lib, plain);
}

#if defined(__i386__)
/* The cdecl control leaves its 28 bytes of arguments on the stack; the same
 * measurement that passes the real DLL must see that. */
static void check_control_is_caught(const char* path) {
    HMODULE module = LoadLibraryA(path);
    void* routine = module ? (void*)(uintptr_t)GetProcAddress(module, "DLL_ROUT12") : NULL;
    const library_under_test control = {path, "DLL_ROUT12", "DLL_ROUT12", call_rout12};
    inputs in;
    double res = untouched;
    int32_t drift;
    check(routine != NULL, "the cdecl control loads", path);
    if (!routine) {
        return;
    }
    example_inputs(&in);
    drift = stack_drift_of(&control, routine, &in, &res);
    printf("     stack pointer moved by %ld bytes across the call\n", (long)drift);
    check(drift == -28, "the stack check catches a cdecl routine", path);
}
#endif

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: %s QUARRIX1_2_DLL QUARRIX1_3_DLL [CDECL_CONTROL_DLL]\n", argv[0]);
        return 2;
    }
    {
        const library_under_test libraries[2] = {
            {argv[1], "DLL_ROUT12", "_DLL_ROUT12@28", call_rout12},
            {argv[2], "DLL_ROUT", "_DLL_ROUT@40", call_rout},
        };
        check_library(&libraries[0]);
        check_library(&libraries[1]);
    }
    if (argc == 4) {
#if defined(__i386__)
        check_control_is_caught(argv[3]);
#else
        fprintf(stderr, "abi_host: the cdecl control applies to 32-bit Windows only\n");
        return 2;
#endif
    }
    printf("%d failure(s)\n", failures);
    fflush(stdout);
    return failures == 0 ? 0 : 1;
}
