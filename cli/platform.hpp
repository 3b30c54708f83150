// What quarrix-eval needs of the operating system, behind one set of names:
// arguments, file names and folders as UTF-8 on every platform (on Windows
// converted from and to the wide-character API, so that names outside the
// ANSI code page work), the library loader, the processors this process
// may use, and worker threads.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::cli {

// The command line as UTF-8 (on Windows from GetCommandLineW).
std::vector<std::string> utf8_arguments(int argc, char** argv);

// The value of an environment variable as UTF-8, if it is set.
std::optional<std::string> environment_value(const char* name);

enum class path_kind { missing, directory, other };
path_kind kind_of(const std::string& path);

// PATH opened for reading bytes, or nullptr with the reason in REASON.
std::FILE* open_for_reading(const std::string& path, std::string& reason);

// The folder of this program's own executable file (not of argv[0], which
// is a bare name when the program was found on PATH), or "" if unknown.
std::string executable_directory();

// The library at PATH (a path with a folder: that file), or nullptr with
// the loader's reason in REASON.
void* open_library(const std::string& path, std::string& reason);

// The routine NAME of LIBRARY, or nullptr.
void (*find_routine(void* library, const char* name))(void);

// Whether FILE is a terminal (a console on Windows), where a progress
// line can be redrawn in place.
bool is_terminal(std::FILE* file);

// The processors this process may run on (its affinity mask, which
// taskset, cgroups' cpusets and job objects narrow), at least 1.
unsigned usable_processors();

// Runs WORK on up to THREADS threads, this one among them, and waits for
// all.  A thread the system cannot create leaves its share to the others
// (WORK takes its items from a shared counter), so the result is the same;
// returns the number of threads that ran.
unsigned run_on_threads(unsigned threads, void (*work)(void*), void* context);

// From here on SIGINT, SIGTERM and SIGHUP only ask the program to stop
// (a batch then writes the whole lines it has and ends with the signal's
// status); on Windows nothing changes.
void stop_on_signals();

// The signal that asked to stop, or 0.
int stop_requested();

// Ends the program as the signal SIGNAL ends it by default, so that its
// parent sees that status.
[[noreturn]] void end_by_signal(int signal);

// A lock with one condition, for threads that wait for each other's work
// (the MinGW toolchains' threads model has no std::mutex): pthreads here,
// a slim reader/writer lock and a condition variable on Windows.
class thread_lock {
public:
    thread_lock();
    ~thread_lock();
    thread_lock(const thread_lock&) = delete;
    thread_lock& operator=(const thread_lock&) = delete;

    void lock();
    void unlock();
    // Held: releases the lock until notify_all, then takes it again (a
    // spurious wake-up may come first: callers test their condition).
    void wait();
    void notify_all();

private:
    struct parts;  // the platform's lock and condition
    parts* parts_;
};

// Holds a thread_lock for its scope (unlock() and lock() between).
class held {
public:
    explicit held(thread_lock& lock) : lock_(lock) { lock_.lock(); }
    ~held() {
        if (owned_) {
            lock_.unlock();
        }
    }
    held(const held&) = delete;
    held& operator=(const held&) = delete;
    void unlock() {
        lock_.unlock();
        owned_ = false;
    }
    void lock() {
        lock_.lock();
        owned_ = true;
    }
    void wait() { lock_.wait(); }

private:
    thread_lock& lock_;
    bool owned_ = true;
};

template <class Work>
unsigned run_on_threads(unsigned threads, Work& work) {
    return run_on_threads(threads, [](void* context) { (*static_cast<Work*>(context))(); }, &work);
}

}  // namespace quarrix::cli
