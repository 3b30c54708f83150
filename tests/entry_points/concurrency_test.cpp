// Both exported routines called from 16 threads at once, 10^5 calls each
// per thread on mixed inputs, through the shared libraries as a host loads
// them: every call must give the bits of the same call made alone.  No
// routine keeps state between calls, so there is nothing to share; this
// shows it (and, in the ThreadSanitizer build, that no data race exists).
//
// QUARRIX_CONCURRENCY_CALLS (environment) overrides the calls per thread.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "support/test_support.hpp"

namespace {

using quarrix::test::bits_of;
using quarrix::test::Library;

using quarrix::test::DllRout12Fn;
using quarrix::test::DllRoutFn;

struct Input {
    int32_t n, m, k1, k2;
    std::array<double, 101> a, b, c;
    double w, x;
};

// 64 input sets: small and moderate orders, both Bessel paths, K1 = K2.
std::vector<Input> mixed_inputs() {
    std::vector<Input> inputs(64);
    for (int s = 0; s < 64; ++s) {
        Input& in = inputs[s];
        in.n = 1 + s % 6;
        in.m = s % 4;
        in.k1 = 1 + s % 3;
        in.k2 = s % 5 == 0 ? in.k1 : 1 + (s + 1) % 4;
        in.w = 0.5 + s / 32.0;
        in.x = 0.3 + (s % 7) * 0.4;
        for (int i = 0; i < 101; ++i) {
            in.a[i] = s % 8 == 0 ? 60.0 + i : 0.4 + 0.07 * ((s + i) % 13);
            in.b[i] = 0.6 + 0.05 * ((s * 3 + i) % 11);
            in.c[i] = 0.3 + 0.11 * ((s + 2 * i) % 9);
        }
    }
    return inputs;
}

long calls_per_thread() {
    const char* text = std::getenv("QUARRIX_CONCURRENCY_CALLS");
    return text ? std::atol(text) : 100000;
}

TEST(Concurrency, SixteenThreadsGiveTheSingleThreadBits) {
    Library rout12_library(QUARRIX1_2_LIBRARY);
    Library rout_library(QUARRIX1_3_LIBRARY);
    DllRout12Fn* rout12 = rout12_library.routine<DllRout12Fn>("DLL_ROUT12");
    DllRoutFn* rout = rout_library.routine<DllRoutFn>("DLL_ROUT");
    const std::vector<Input> inputs = mixed_inputs();

    auto run12 = [&](const Input& in) {
        double res = -1.0;
        rout12(&in.n, in.a.data(), in.b.data(), in.c.data(), &in.x, nullptr, &res);
        return bits_of(res);
    };
    auto run13 = [&](const Input& in) {
        double res = -1.0;
        rout(&in.n, in.a.data(), in.b.data(), in.c.data(), &in.w, &in.x, &in.m, &in.k1, &in.k2, &res);
        return bits_of(res);
    };
    std::vector<std::uint64_t> alone12, alone13;
    for (const Input& in : inputs) {
        alone12.push_back(run12(in));
        alone13.push_back(run13(in));
    }

    constexpr int thread_count = 16;
    const long calls = calls_per_thread();
    std::atomic<long> differences{0};
    std::atomic<long> made{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back([&, t] {
            long local_differences = 0;
            for (long i = 0; i < calls; ++i) {
                const std::size_t s = static_cast<std::size_t>((i * 7 + t * 13) % 64);
                // Both routines in each step, alternating which goes first.
                if (i % 2 == 0) {
                    local_differences += run12(inputs[s]) != alone12[s];
                    local_differences += run13(inputs[s]) != alone13[s];
                } else {
                    local_differences += run13(inputs[s]) != alone13[s];
                    local_differences += run12(inputs[s]) != alone12[s];
                }
            }
            differences += local_differences;
            made += 2 * calls;
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::printf("%d threads x %ld calls of each routine: %ld calls, %ld bit differences\n", thread_count, calls,
                made.load(), differences.load());
    EXPECT_EQ(differences.load(), 0);
    EXPECT_EQ(made.load(), 2L * thread_count * calls);
}

}  // namespace
