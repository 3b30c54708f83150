// How often the evaluator of the mathematics needs its wide precision, and
// how often even that does not settle a value to 1e-14, on a random sweep:
// components with A, C log-uniform over [1e-3, 1e3], B over [0.05, 20] of
// either sign, X log-uniform over [0.01, 100], N = 1..5, M = 0..20 and K1,
// K2 among the components.  Prints the counts (the wide precision, bounds
// above the target, values not proven correctly rounded), the largest
// bound and the evaluation time.
//
//   mathematics_sweep [CALLS] [SEED]
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "math/mathematics.hpp"

int main(int argc, char** argv) {
    const long calls = argc > 1 ? std::atol(argv[1]) : 20000;
    std::mt19937_64 rng(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261225);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto log_uniform = [&](double low, double high) {
        return std::exp(std::log(low) + (std::log(high) - std::log(low)) * unit(rng));
    };
    long wide = 0, unsettled = 0, infinite = 0, not_proven = 0;
    double largest_settled = 0.0;
    double A[5], B[5], C[5];
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
        const int N = 1 + static_cast<int>(rng() % 5);
        for (int k = 0; k < N; ++k) {
            A[k] = log_uniform(1e-3, 1e3);
            C[k] = log_uniform(1e-3, 1e3);
            B[k] = log_uniform(0.05, 20.0) * (rng() & 1 ? -1.0 : 1.0);
        }
        const double X = log_uniform(0.01, 100.0), W = unit(rng) * 4.0 - 2.0;
        const int M = static_cast<int>(rng() % 21), K1 = 1 + static_cast<int>(rng() % N),
                  K2 = 1 + static_cast<int>(rng() % N);
        const quarrix::mathematics::result r = quarrix::mathematics::evaluate_dll_rout(N, A, B, C, W, X, M, K1, K2);
        wide += r.bits > 106;
        not_proven += !r.correctly_rounded;
        if (!(r.bound <= 1e-14)) {
            ++unsettled;
            infinite += std::isinf(r.bound) || std::isnan(r.bound);
        } else {
            largest_settled = std::max(largest_settled, r.bound);
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%ld calls: %ld needed the wide precision (%.3g %%), %ld not settled to 1e-14 (%ld of them with an "
                "infinite bound); %ld not proven correctly rounded; largest settled bound %.3g; %.1f us per call\n",
                calls, wide, 100.0 * wide / calls, unsettled, infinite, not_proven, largest_settled,
                1e6 * seconds / calls);
}
