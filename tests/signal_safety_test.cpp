// An index error reported from a signal handler that interrupted the same
// thread inside stdio.  The report must not take any lock the interrupted
// code may hold (stderr's stream lock among them): a host calling a routine
// from a SIGALRM handler must not hang.  The run happens in a child process
// that the test ends after a bounded time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

TEST(SignalSafety, IndexErrorFromHandlerInterruptingStdioFinishes) {
    const Library library12(QUARRIX1_2_LIBRARY);
    const Library library13(QUARRIX1_3_LIBRARY);
    rout12 = library12.routine<DllRout12Fn>("DLL_ROUT12");
    rout = library13.routine<DllRoutFn>("DLL_ROUT");
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        run_child();
    }
    // A loop of 200,000 short writes takes well under a second here; a
    // deadlock never ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        FAIL() << "the child hung: a report from the signal handler deadlocked";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "3: no /dev/null, 4: the handler never ran";
}

}  // namespace
