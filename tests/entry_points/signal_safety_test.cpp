// The index-error report under hostile conditions, each run in a child
// process.  A report from a signal handler that interrupted the same thread
// inside stdio must not take any lock the interrupted code may hold
// (stderr's stream lock among them): a host calling a routine from a
// SIGALRM handler must not hang, and the test ends the child after a
// bounded time.  A report into a pipe whose reader has gone must not end
// the host by SIGPIPE.
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "support/test_support.hpp"

namespace {

using quarrix::test::DllRout12Fn;
using quarrix::test::DllRoutFn;
using quarrix::test::Library;

DllRout12Fn* rout12 = nullptr;
DllRoutFn* rout = nullptr;
volatile sig_atomic_t reports = 0;

// Both routines with an index error: each writes its one line and leaves RES.
void report_from_handler(int) {
    const int32_t too_many = 102, order = 21, k = 1;
    const double A[1] = {1.0}, B[1] = {1.0}, C[1] = {1.0};
    const double x = 1.0, w = 1.0;
    double res = 0.0;
    rout12(&too_many, A, B, C, &x, nullptr, &res);
    rout(&k, A, B, C, &w, &x, &order, &k, &k, &res);
    reports = reports + 1;
}

// The child: stderr to /dev/null, a timer firing every 20 microseconds, and
// a loop of stdio writes to stderr for the handler to interrupt.
[[noreturn]] void run_child() {
    std::FILE* sink = std::freopen("/dev/null", "w", stderr);
    if (sink == nullptr) {
        _exit(3);
    }
    struct sigaction action {};
    action.sa_handler = report_from_handler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    const itimerval every_20_us{{0, 20}, {0, 20}};
    setitimer(ITIMER_REAL, &every_20_us, nullptr);
    for (int i = 0; i < 200000; ++i) {
        std::fputs("a line of the host's own through stdio, interrupted now and then\n", stderr);
        std::fflush(stderr);
    }
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    _exit(reports > 0 ? 0 : 4);
}

// Runs CHILD in a forked process with both routines loaded and returns its
// wait status, or nullopt when it was still running after LIMIT (then
// killed).
std::optional<int> status_of_child(void (*child)(), std::chrono::seconds limit) {
    const Library library12(QUARRIX1_2_LIBRARY);
    const Library library13(QUARRIX1_3_LIBRARY);
    rout12 = library12.routine<DllRout12Fn>("DLL_ROUT12");
    rout = library13.routine<DllRoutFn>("DLL_ROUT");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        child();
        _exit(0);
    }
    if (pid < 0) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return std::nullopt;
    }
    return status;
}

TEST(SignalSafety, IndexErrorFromHandlerInterruptingStdioFinishes) {
    // A loop of 200,000 short writes takes well under a second here; a
    // deadlock never ends.
    const std::optional<int> status = status_of_child(run_child, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the child hung: a report from the signal handler deadlocked";
    ASSERT_TRUE(WIFEXITED(*status)) << "the child ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0) << "3: no /dev/null, 4: the handler never ran";
}

// The child: standard error a pipe whose reader has gone and SIGPIPE at
// its default action (ending the process), as a host started by a shell
// whose reader quit has it.  Each routine's index error writes its line
// there; the host must live on with its signal mask, its errno and a
// SIGPIPE of its own that was pending all as they were.
[[noreturn]] void report_into_a_closed_pipe() {
    int ends[2];
    if (pipe(ends) != 0 || dup2(ends[1], STDERR_FILENO) < 0) {
        _exit(3);
    }
    close(ends[0]);
    signal(SIGPIPE, SIG_DFL);
    const int32_t too_many = 102, order = 21, k = 1;
    const double A[1] = {1.0}, B[1] = {1.0}, C[1] = {1.0};
    const double x = 1.0, w = 1.0;
    double res = 7.0;
    errno = ERANGE;
    rout12(&too_many, A, B, C, &x, nullptr, &res);
    rout(&k, A, B, C, &w, &x, &order, &k, &k, &res);
    if (res != 7.0 || errno != ERANGE) {
        _exit(4);
    }
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    if (sigismember(&mask, SIGPIPE)) {
        _exit(5);
    }
    // The host's own SIGPIPE, blocked and pending, survives a report.
    sigset_t pipe_only;
    sigemptyset(&pipe_only);
    sigaddset(&pipe_only, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
    raise(SIGPIPE);
    rout12(&too_many, A, B, C, &x, nullptr, &res);
    sigset_t pending;
    sigpending(&pending);
    _exit(sigismember(&pending, SIGPIPE) ? 0 : 6);
}

TEST(SignalSafety, IndexErrorIntoAReaderlessPipeLeavesTheHostAlive) {
    const std::optional<int> status = status_of_child(report_into_a_closed_pipe, std::chrono::seconds(60));
    ASSERT_TRUE(status.has_value()) << "the child hung";
    ASSERT_TRUE(WIFEXITED(*status)) << "the host ended by signal " << WTERMSIG(*status);
    EXPECT_EQ(WEXITSTATUS(*status), 0)
        << "3: no pipe, 4: RES or errno changed, 5: SIGPIPE left blocked, 6: the host's SIGPIPE consumed";
}

}  // namespace
