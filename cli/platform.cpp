/*
 * Gives the program one set of system calls twice over, from Win32 or from POSIX, with the
 * preprocessor choosing one set per build. On Windows text is converted between UTF-8 and wide
 * characters right at the system call, while the POSIX half passes bytes through unchanged.
 * run_on_threads shares a single thread_start on its own stack with the workers and joins them
 * before it returns, so the record outlives its readers. In the POSIX half a stop signal is only
 * recorded by the handler, then read through stop_requested, and end_by_signal finally ends the
 * process with it.
 */
#include "platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#include <shellapi.h>
#include <io.h>
#else
#include <dlfcn.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace quarrix::cli {

#if defined(_WIN32)

namespace {

std::wstring widened(const std::string& text) {
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) {
        return std::wstring();
    }
    // The first call only measures. With an explicit byte count no terminator is counted, so the
    // length is exactly that of the wide string.
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string narrowed(const wchar_t* wide) {
    // A source length of -1 means up to and including the terminator: "abc" measures 4, the string
    // gets 3 characters, and the second call's null lands on the string's own terminator. A length
    // of 1 is empty text and 0 a failure; both give "".
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 1) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(length - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), length, nullptr, nullptr);
    return text;
}

std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, hence the LocalFree below. IGNORE_INSERTS leaves placeholders such as %1 as they
    // are, since no arguments are passed.
    const DWORD length =
        FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 ? narrowed(buffer) : "error " + std::to_string(code);
    LocalFree(buffer);
    // System messages end in a full stop and a line end; without them the text can stand inside a
    // longer line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.')) {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    // The fallback keeps the bytes of argv as the C runtime delivered them, without conversion.
    if (wide == nullptr) {
        arguments.assign(argv, argv + argc);
        return arguments;
    }
    for (int i = 0; i < count; ++i) {
        arguments.push_back(narrowed(wide[i]));
    }
    // The pointer array and its strings are one block, so a single LocalFree releases both.
    LocalFree(wide);
    return arguments;
}

std::optional<std::string> environment_value(const char* name) {
    const wchar_t* value = _wgetenv(widened(name).c_str());
    if (value == nullptr) {
        return std::nullopt;
    }
    return narrowed(value);
}

path_kind kind_of(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widened(path).c_str());
    // Any failure counts as missing, not only a name that does not exist.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        return path_kind::missing;
    }
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? path_kind::directory : path_kind::other;
}

std::FILE* open_for_reading(const std::string& path, std::string& reason) {
    std::FILE* file = _wfopen(widened(path).c_str(), L"rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
    }
    return file;
}

std::string executable_directory() {
    std::wstring path(1024, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) {
            return "";
        }
        // A buffer that is too small yields a truncated path and a length equal to the buffer's
        // size, so only a smaller length is a complete path; otherwise the buffer doubles and the
        // call repeats.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::string text = narrowed(path.c_str());
    const std::size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? "" : text.substr(0, slash);
}

// PATH as a full path from the working directory: LoadLibraryW searches a
// relative path with a folder (.\\x.dll, sub\\x.dll, x.dll) from the
// executable's folder first, which would load the kit's DLL beside
// quarrix-eval.exe instead of the file the user named.
std::wstring full_path(const std::string& path) {
    const std::wstring wide = widened(path);
    // Measuring counts the terminator, the filling call does not: for C:\\a\\x.dll they return 11
    // and 10. A second result not below the first therefore means that the path did not fit, and
    // the name is used as given.
    const DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return wide;
    }
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
    if (written == 0 || written >= length) {
        return wide;
    }
    full.resize(written);
    return full;
}

void* open_library(const std::string& path, std::string& reason) {
    HMODULE library = LoadLibraryW(full_path(path).c_str());
    if (library == nullptr) {
        reason = system_message(GetLastError());
    }
    return reinterpret_cast<void*>(library);
}

void (*find_routine(void* library, const char* name))(void) {
    // A missing name stays null through the casts. The caller must cast the result to the
    // routine's real type before calling it.
    return reinterpret_cast<void (*)(void)>(
        reinterpret_cast<std::uintptr_t>(GetProcAddress(static_cast<HMODULE>(library), name)));
}

bool is_terminal(std::FILE* file) { return _isatty(_fileno(file)) != 0; }

unsigned usable_processors() {
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned count = 0;
        // Each step clears the lowest set bit, so the loop runs once per processor: 1011 becomes
        // 1010, 1000, then 0, a count of 3. A zero mask, as for a process whose threads span
        // processor groups, goes to the system-wide count below.
        for (; process != 0; process &= process - 1) {
            ++count;
        }
        return count;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? info.dwNumberOfProcessors : 1;
}

namespace {

struct thread_start {
    void (*work)(void*);
    void* context;
};

DWORD WINAPI run_thread(LPVOID argument) {
    const auto* start = static_cast<const thread_start*>(argument);
    start->work(start->context);
    return 0;
}

}  // namespace

// Counting starts at 1 because the calling thread does a share itself: for 4 threads it creates
// three, and if the third creation fails it returns 3. The waits must come before the return,
// since workers read start from this stack frame.
unsigned run_on_threads(unsigned threads, void (*work)(void*), void* context) {
    thread_start start{work, context};
    std::vector<HANDLE> pool;
    for (unsigned t = 1; t < threads; ++t) {
        HANDLE thread = CreateThread(nullptr, 0, run_thread, &start, 0, nullptr);
        if (thread == nullptr) {
            break;
        }
        pool.push_back(thread);
    }
    work(context);
    for (HANDLE thread : pool) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    return static_cast<unsigned>(pool.size()) + 1;
}

// No handler is installed here, so stop_requested has nothing to report and answers 0.
void stop_on_signals() {}

int stop_requested() { return 0; }

void end_by_signal(int signal) { std::exit(128 + signal); }

#else

std::vector<std::string> utf8_arguments(int argc, char** argv) { return std::vector<std::string>(argv, argv + argc); }

std::optional<std::string> environment_value(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string>(value);
}

path_kind kind_of(const std::string& path) {
    struct stat status {};
    // stat follows symbolic links, so a link to a folder is a directory and a dangling link is
    // missing.
    if (stat(path.c_str(), &status) != 0) {
        return path_kind::missing;
    }
    return S_ISDIR(status.st_mode) ? path_kind::directory : path_kind::other;
}

std::FILE* open_for_reading(const std::string& path, std::string& reason) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
    }
    return file;
}

std::string executable_directory() {
    std::string path(4096, '\0');
    // readlink writes no terminator, so its return value alone sets the path's length. Where /proc
    // is absent it fails and the folder is unknown.
    const ssize_t length = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) {
        return "";
    }
    path.resize(static_cast<std::size_t>(length));
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "" : path.substr(0, slash);
}

void* open_library(const std::string& path, std::string& reason) {
    // RTLD_NOW resolves the library's functions at load, so an unresolved one fails here with a
    // reason instead of at a later call. RTLD_LOCAL keeps its symbols from serving libraries
    // loaded afterwards.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        // dlerror clears its message when read, so it is called once and the pointer kept.
        const char* error = dlerror();
        reason = error != nullptr ? error : "unknown reason";
    }
    return library;
}

void (*find_routine(void* library, const char* name))(void) {
    return reinterpret_cast<void (*)(void)>(reinterpret_cast<std::uintptr_t>(dlsym(library, name)));
}

bool is_terminal(std::FILE* file) { return isatty(fileno(file)) != 0; }

unsigned usable_processors() {
    cpu_set_t set;
    CPU_ZERO(&set);
    // This fails when the kernel's mask is larger than cpu_set_t; the count of online processors
    // then stands in.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int count = CPU_COUNT(&set);
        if (count > 0) {
            return static_cast<unsigned>(count);
        }
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? static_cast<unsigned>(online) : 1;
}

namespace {

struct thread_start {
    void (*work)(void*);
    void* context;
};

void* run_thread(void* argument) {
    const auto* start = static_cast<const thread_start*>(argument);
    start->work(start->context);
    return nullptr;
}

}  // namespace

namespace {

// A handler may portably write only such a type. A later signal overwrites an earlier one, so the
// last one received is reported.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void note_stop_signal(int signal) { stop_signal = signal; }

}  // namespace

void stop_on_signals() {
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // a write in progress carries on
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

int stop_requested() { return stop_signal; }

void end_by_signal(int signal) {
    // The default action must be back first, or raise would only run note_stop_signal again.
    // Neither the signal nor _Exit flushes stdio, so output has to be flushed before this call.
    // _Exit is reached only if the signal did not end the process, with status 143 for SIGTERM
    // (15).
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

unsigned run_on_threads(unsigned threads, void (*work)(void*), void* context) {
    thread_start start{work, context};
    std::vector<pthread_t> pool;
    // With room reserved for all handles, no push_back reallocates while workers are running.
    pool.reserve(threads);
    for (unsigned t = 1; t < threads; ++t) {
        pthread_t thread;
        if (pthread_create(&thread, nullptr, run_thread, &start) != 0) {
            break;
        }
        pool.push_back(thread);
    }
    work(context);
    for (pthread_t thread : pool) {
        pthread_join(thread, nullptr);
    }
    return static_cast<unsigned>(pool.size()) + 1;
}

#endif


#if defined(_WIN32)

struct thread_lock::parts {
    SRWLOCK lock;
    CONDITION_VARIABLE condition;
};

thread_lock::thread_lock() : parts_(new parts) {
    InitializeSRWLock(&parts_->lock);
    InitializeConditionVariable(&parts_->condition);
}
// Neither an SRWLOCK nor a CONDITION_VARIABLE needs destroying, so freeing the memory is enough.
thread_lock::~thread_lock() { delete parts_; }
void thread_lock::lock() { AcquireSRWLockExclusive(&parts_->lock); }
void thread_lock::unlock() { ReleaseSRWLockExclusive(&parts_->lock); }
// The final 0 says that the lock is held exclusively, matching lock().
void thread_lock::wait() { SleepConditionVariableSRW(&parts_->condition, &parts_->lock, INFINITE, 0); }
void thread_lock::notify_all() { WakeAllConditionVariable(&parts_->condition); }

#else

struct thread_lock::parts {
    pthread_mutex_t lock;
    pthread_cond_t condition;
};

thread_lock::thread_lock() : parts_(new parts) {
    pthread_mutex_init(&parts_->lock, nullptr);
    pthread_cond_init(&parts_->condition, nullptr);
}
// No thread may hold the lock or wait on it by now.
thread_lock::~thread_lock() {
    pthread_cond_destroy(&parts_->condition);
    pthread_mutex_destroy(&parts_->lock);
    delete parts_;
}
void thread_lock::lock() { pthread_mutex_lock(&parts_->lock); }
void thread_lock::unlock() { pthread_mutex_unlock(&parts_->lock); }
// Releasing and starting to wait are one atomic step, so a notify_all made under the lock cannot
// slip between a caller's test and its wait.
void thread_lock::wait() { pthread_cond_wait(&parts_->condition, &parts_->lock); }
void thread_lock::notify_all() { pthread_cond_broadcast(&parts_->condition); }

#endif

}  // namespace quarrix::cli
