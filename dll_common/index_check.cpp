#include "index_check.hpp"

#include <cstddef>

#include "quarrix/quarrix_index_rule.h"
#include "quarrix/quarrix_limits.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>
#endif

// The limits as text, for the report's "allowed" part.
#define QUARRIX_TEXT(value) #value
#define QUARRIX_VALUE_TEXT(value) QUARRIX_TEXT(value)
#define QUARRIX_COMPONENTS_TEXT QUARRIX_VALUE_TEXT(QUARRIX_MAX_COMPONENTS)
#define QUARRIX_ORDER_TEXT QUARRIX_VALUE_TEXT(QUARRIX_MAX_ORDER)

namespace quarrix::dll {

namespace {

// Appends TEXT at OUT and returns the end.
char* append_text(char* out, const char* text) {
    while (*text != '\0') {
        *out++ = *text++;
    }
    return out;
}

// Appends the decimal digits of VALUE, with a minus sign when negative.
// The magnitude is taken in 64 bits, so that INT32_MIN has one.
char* append_decimal(char* out, std::int32_t value) {
    std::int64_t magnitude = value;
    if (magnitude < 0) {
        *out++ = '-';
        magnitude = -magnitude;
    }
    char digits[12];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    while (count > 0) {
        *out++ = digits[--count];
    }
    return out;
}

// Writes LENGTH bytes of TEXT to the standard-error device in one call,
// below the C library's streams: no lock is taken, so a host that calls a
// routine from a signal handler which interrupted its own stdio cannot
// deadlock here.  A failed or short write (no console, a closed descriptor)
// is not retried: the report is a courtesy, the call's contract is RES.
//
// On POSIX a write to a pipe whose reader has gone raises SIGPIPE, whose
// default action ends the process.  The report must never end its host, so
// SIGPIPE is blocked for this thread around the write, and a SIGPIPE that
// this write raised (EPIPE, none pending before) is taken back with a
// zero-timeout sigtimedwait before the caller's mask returns; a SIGPIPE the
// host had pending stays pending.  errno is the caller's again afterwards.
// Every call here is async-signal-safe on Linux (direct system calls).
void write_standard_error(const char* text, std::size_t length) {
#if defined(_WIN32)
    DWORD written = 0;
    const HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE) {
        WriteFile(handle, text, static_cast<DWORD>(length), &written, nullptr);
    }
#else
    const int saved_errno = errno;
    sigset_t pipe_only;
    sigset_t previous;
    sigset_t pending;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    const bool blocked = pthread_sigmask(SIG_BLOCK, &pipe_only, &previous) == 0;
    const bool was_pending = blocked && sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = write(STDERR_FILENO, text, length);
    if (blocked) {
        if (written < 0 && errno == EPIPE && !was_pending) {
            const timespec no_wait{0, 0};
            sigtimedwait(&pipe_only, nullptr, &no_wait);
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    errno = saved_errno;
#endif
}

}  // namespace

// The line is composed on the stack and written with one call, so that
// lines of concurrent calls do not interleave inside a line.  Only
// async-signal-safe calls: no stdio, no printf, no allocation.
void report_index_error(const char* routine, const char* name, std::int32_t value, const char* allowed) {
    char line[256];
    char* end = line;
    const char* const parts_before_value[] = {routine, ": index error: ", name, " = "};
    for (const char* part : parts_before_value) {
        end = append_text(end, part);
    }
    end = append_decimal(end, value);
    end = append_text(end, ", allowed ");
    end = append_text(end, allowed);
    end = append_text(end, "; RES not written\n");
    write_standard_error(line, static_cast<std::size_t>(end - line));
}

// No phase of either routine is visible outside the call, so every index
// is checked before anything is computed.
bool dll_rout12_indexes_valid(std::int32_t N) {
    if (quarrix_library_rout12_index_problem(N) != QUARRIX_INDEX_VALID) {
        report_index_error("DLL_ROUT12", "N", N, "at most " QUARRIX_COMPONENTS_TEXT);
        return false;
    }
    return true;
}

bool dll_rout_indexes_valid(std::int32_t N, std::int32_t M, std::int32_t K1, std::int32_t K2) {
    switch (quarrix_library_rout_index_problem(N, M, K1, K2)) {
        case QUARRIX_INDEX_VALID:
            return true;
        case QUARRIX_TOO_MANY_COMPONENTS:
            report_index_error("DLL_ROUT", "N", N, "at most " QUARRIX_COMPONENTS_TEXT);
            return false;
        case QUARRIX_K1_OUTSIDE:
            report_index_error("DLL_ROUT", "K1", K1, "1.." QUARRIX_COMPONENTS_TEXT);
            return false;
        case QUARRIX_K2_OUTSIDE:
            report_index_error("DLL_ROUT", "K2", K2, "1.." QUARRIX_COMPONENTS_TEXT);
            return false;
        case QUARRIX_ORDER_OUTSIDE:
            report_index_error("DLL_ROUT", "M", M, "at most " QUARRIX_ORDER_TEXT);
            return false;
    }
    return false;
}

}  // namespace quarrix::dll
