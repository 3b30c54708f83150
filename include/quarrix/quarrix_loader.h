/* Loading a Quarrix library at run time, as hosts that do not link it do:
 * dlopen/dlsym on POSIX, LoadLibraryA/GetProcAddress on Windows, behind one
 * set of names.  Header-only, for C and C++.
 *
 *   void* library = quarrix_open_library("libQuarrix1_3.so");
 *   DLL_ROUT_FN rout = (DLL_ROUT_FN)quarrix_find_routine(library, "DLL_ROUT");
 *
 * A path with a directory part opens that file; a bare file name is looked
 * up by the system loader's own search.  On failure both return NULL and
 * quarrix_loader_error writes the loader's reason into a buffer. */
#ifndef QUARRIX_LOADER_H
#define QUARRIX_LOADER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#ifdef __cplusplus
extern "C" {
#endif

static inline void* quarrix_open_library(const char* path) {
#if defined(_WIN32)
    return (void*)LoadLibraryA(path);
#else
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

/* The routine's address, as a function pointer of the header's *_FN type
 * after a cast. */
static inline void (*quarrix_find_routine(void* library, const char* name))(void) {
#if defined(_WIN32)
    return (void (*)(void))(uintptr_t)GetProcAddress((HMODULE)library, name);
#else
    void* address = dlsym(library, name);
    return (void (*)(void))(uintptr_t)address;
#endif
}

/* The reason the last open or look-up failed, in BUFFER (SIZE bytes). */
static inline const char* quarrix_loader_error(char* buffer, size_t size) {
#if defined(_WIN32)
    DWORD code = GetLastError();
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL, code, 0,
                                  buffer, (DWORD)size, NULL);
    if (length == 0) {
        snprintf(buffer, size, "error %lu", (unsigned long)code);
    }
    while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r' || buffer[length - 1] == ' ')) {
        buffer[--length] = '\0';
    }
#else
    const char* reason = dlerror();
    snprintf(buffer, size, "%s", reason ? reason : "unknown reason");
#endif
    return buffer;
}

/* Opens PATH and looks up NAME in one step; on failure NULL, with the
 * reason in REASON (SIZE bytes).  The library stays loaded for the rest of
 * the process. */
static inline void (*quarrix_load_routine(const char* path, const char* name, char* reason, size_t size))(void) {
    void (*routine)(void);
    void* library = quarrix_open_library(path);
    if (!library) {
        quarrix_loader_error(reason, size);
        return NULL;
    }
    routine = quarrix_find_routine(library, name);
    if (!routine) {
        quarrix_loader_error(reason, size);
    }
    return routine;
}

#ifdef __cplusplus
}
#endif

#endif
