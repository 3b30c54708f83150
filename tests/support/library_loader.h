/* Loading a library by file name and looking up a routine, as a host
 * program does: dlopen/dlsym on POSIX, LoadLibraryA/GetProcAddress on
 * Windows.  Header-only C, for the test programs in C. */
#ifndef QUARRIX_TEST_LIBRARY_LOADER_H
#define QUARRIX_TEST_LIBRARY_LOADER_H

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#if defined(_WIN32)
#include <windows.h>
static void* quarrix_open_library(const char* path) { return (void*)LoadLibraryA(path); }
static void* quarrix_find_routine(void* library, const char* name) {
    return (void*)(uintptr_t)GetProcAddress((HMODULE)library, name);
}
#else
#include <dlfcn.h>
static void* quarrix_open_library(const char* path) { return dlopen(path, RTLD_NOW | RTLD_LOCAL); }
static void* quarrix_find_routine(void* library, const char* name) { return dlsym(library, name); }
#endif

/* The routine NAME of the library at PATH; the program ends with status 2,
 * naming both, when either cannot be had. */
static void* quarrix_routine_or_exit(const char* program, const char* path, const char* name) {
    void* library = quarrix_open_library(path);
    void* routine = library ? quarrix_find_routine(library, name) : NULL;
    if (!routine) {
        fprintf(stderr, "%s: cannot load %s from %s\n", program, name, path);
        exit(2);
    }
    return routine;
}

#endif
