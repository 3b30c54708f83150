// How much stack the exported routines use: nothing is allocated, the
// working tables live on the stack, so a host thread must have room for
// them.  Each call runs on a thread whose stack is ours, filled with a
// pattern before; the deepest byte changed is the use.  The heaviest calls
// are DLL_ROUT at M = 20 with two singled-out components (both tables at
// once) and with one, and DLL_ROUT12 at N = 101.  The bound leaves room
// for compilers and options (AddressSanitizer's redzones included).
// Under ThreadSanitizer the figures are printed but not bounded: its
// runtime uses some 790 KB of the thread's stack itself before the
// thread's function runs.
#include <gtest/gtest.h>

#include <pthread.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "support/test_support.hpp"

namespace {

using quarrix::test::DllRout12Fn;
using quarrix::test::DllRoutFn;
using quarrix::test::Library;

constexpr std::size_t stack_bound = 192 * 1024;
#if defined(__SANITIZE_THREAD__)
constexpr bool under_thread_sanitizer = true;
#else
constexpr bool under_thread_sanitizer = false;
#endif

constexpr std::size_t thread_stack = 4u << 20;
constexpr unsigned char pattern = 0xa5;

// The bytes of stack CALL uses on a thread of its own.
std::size_t stack_used_by(const std::function<void()>& call) {
    std::vector<unsigned char> stack(thread_stack + 4096);
    // The stack grows down from its top: the untouched bytes are at the bottom.
    unsigned char* base = stack.data() + (4096 - reinterpret_cast<std::uintptr_t>(stack.data()) % 4096);
    std::memset(base, pattern, thread_stack);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, base, thread_stack);
    pthread_t thread;
    auto run = [](void* argument) -> void* {
        (*static_cast<const std::function<void()>*>(argument))();
        return nullptr;
    };
    EXPECT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&call)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    std::size_t untouched = 0;
    while (untouched < thread_stack && base[untouched] == pattern) {
        ++untouched;
    }
    return thread_stack - untouched;
}

struct Components {
    std::array<double, 101> A, B, C;
    Components() {
        for (int i = 0; i < 101; ++i) {
            A[i] = 0.9 + 0.05 * i;
            B[i] = 1.1 + 0.004 * i;
            C[i] = 1.2 - 0.003 * i;
        }
    }
};

TEST(StackUsage, HeaviestCallsStayWithinTheBound) {
    const Library rout12_library(QUARRIX1_2_LIBRARY);
    const Library rout_library(QUARRIX1_3_LIBRARY);
    auto* rout12 = rout12_library.routine<DllRout12Fn>("DLL_ROUT12");
    auto* rout = rout_library.routine<DllRoutFn>("DLL_ROUT");
    const Components in;
    const double W = 0.75, X = 1.25;
    struct Case {
        const char* name;
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"DLL_ROUT N = 3, M = 20, K1 = 1, K2 = 2",
         [&] {
             const int32_t N = 3, M = 20, K1 = 1, K2 = 2;
             double res;
             rout(&N, in.A.data(), in.B.data(), in.C.data(), &W, &X, &M, &K1, &K2, &res);
         }},
        {"DLL_ROUT N = 3, M = 20, K1 = K2 = 1",
         [&] {
             const int32_t N = 3, M = 20, K1 = 1, K2 = 1;
             double res;
             rout(&N, in.A.data(), in.B.data(), in.C.data(), &W, &X, &M, &K1, &K2, &res);
         }},
        {"DLL_ROUT12 N = 101",
         [&] {
             const int32_t N = 101;
             double res;
             rout12(&N, in.A.data(), in.B.data(), in.C.data(), &X, nullptr, &res);
         }},
    };
    for (const Case& c : cases) {
        const std::size_t used = stack_used_by(c.call);
        std::printf("%s: %zu bytes of stack\n", c.name, used);
        EXPECT_GT(used, 0u) << c.name;
        if (!under_thread_sanitizer) {
            EXPECT_LE(used, stack_bound) << c.name;
        }
    }
    if (under_thread_sanitizer) {
        GTEST_SKIP() << "the bound is not checked under ThreadSanitizer: its runtime uses the thread's stack itself";
    }
}

}  // namespace
