// The evaluator of the mathematics beside the legacy fast path on a real
// sweep, in one run: 20,000 DLL_ROUT calls (or the count given) with A, C
// log-uniform over [1e-3, 1e3], B over [0.05, 20] of either sign, X
// log-uniform over [0.01, 100], N = 1..5, M = 0..20, K1 and K2 among the
// components; and DLL_ROUT12 at N = 1, 3, 10.  Google Benchmark times the
// whole sweep for each, DLL_ROUT12, and the hardest single calls met
// (BM_HardCall); then every call is timed alone, each the minimum
// of REPETITIONS interleaved repetitions (the legacy call, then the
// mathematics, then again), and the distributions are printed: median,
// p90, p99, max and mean for both, the ratio of the means and medians, and
// the medians by M and by the largest Z of the call's two singled-out
// components.  Pin it to one core (taskset -c 2).
//
//   mathematics_sweep_benchmark [--calls=20000] [--repetitions=3] [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/convolution/dll_rout.hpp"
#include "math/mathematics.hpp"

namespace {

struct sweep_call {
    std::int32_t N = 1, M = 0, K1 = 1, K2 = 1;
    double A[5]{}, B[5]{}, C[5]{}, W = 1.0, X = 1.0;
    double largest_z = 0.0;  // of K1 and K2
};

std::vector<sweep_call> sweep(long count, std::uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto log_uniform = [&](double low, double high) {
        return std::exp(std::log(low) + (std::log(high) - std::log(low)) * unit(rng));
    };
    std::vector<sweep_call> calls(static_cast<std::size_t>(count));
    for (sweep_call& c : calls) {
        c.N = 1 + static_cast<std::int32_t>(rng() % 5);
        for (int k = 0; k < c.N; ++k) {
            c.A[k] = log_uniform(1e-3, 1e3);
            c.C[k] = log_uniform(1e-3, 1e3);
            c.B[k] = log_uniform(0.05, 20.0) * (rng() & 1 ? -1.0 : 1.0);
        }
        c.X = log_uniform(0.01, 100.0);
        c.W = unit(rng) * 4.0 - 2.0;
        c.M = static_cast<std::int32_t>(rng() % 21);
        c.K1 = 1 + static_cast<std::int32_t>(rng() % c.N);
        c.K2 = 1 + static_cast<std::int32_t>(rng() % c.N);
        for (std::int32_t k : {c.K1, c.K2}) {
            const double z = 4.0 * std::sqrt(c.A[k - 1]) * std::sqrt(c.C[k - 1]) / (c.B[k - 1] * c.B[k - 1] * c.X);
            c.largest_z = std::max(c.largest_z, z);
        }
    }
    return calls;
}

double legacy(const sweep_call& c) {
    double res = 0.0;
    quarrix::dll_rout_fast(c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2, &res);
    return res;
}

double mathematics(const sweep_call& c) {
    return quarrix::mathematics::evaluate_dll_rout(c.N, c.A, c.B, c.C, c.W, c.X, c.M, c.K1, c.K2).value;
}

long calls_wanted = 20000;
int repetitions = 3;
std::vector<sweep_call> the_sweep;

void BM_SweepLegacy(benchmark::State& state) {
    for (auto _ : state) {
        for (const sweep_call& c : the_sweep) {
            benchmark::DoNotOptimize(legacy(c));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(the_sweep.size()));
}

void BM_SweepMathematics(benchmark::State& state) {
    for (auto _ : state) {
        for (const sweep_call& c : the_sweep) {
            benchmark::DoNotOptimize(mathematics(c));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(the_sweep.size()));
}

// DLL_ROUT12 at N = the argument, over 1,000 component sets of the sweep's ranges.
void BM_Rout12(benchmark::State& state, bool of_mathematics) {
    const std::int32_t N = static_cast<std::int32_t>(state.range(0));
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto log_uniform = [&](double low, double high) {
        return std::exp(std::log(low) + (std::log(high) - std::log(low)) * unit(rng));
    };
    std::vector<double> A(1000 * N), B(1000 * N), C(1000 * N), X(1000);
    for (std::size_t i = 0; i < A.size(); ++i) {
        A[i] = log_uniform(1e-3, 1e3), C[i] = log_uniform(1e-3, 1e3), B[i] = log_uniform(0.05, 20.0);
    }
    for (double& x : X) {
        x = log_uniform(0.01, 100.0);
    }
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            double res = 0.0;
            if (of_mathematics) {
                res = quarrix::mathematics::evaluate_dll_rout12(N, &A[i * N], &B[i * N], &C[i * N], X[i]).value;
            } else {
                quarrix::dll_rout12_product(N, &A[i * N], &B[i * N], &C[i * N], X[i], &res);
            }
            benchmark::DoNotOptimize(res);
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// The hardest calls met: a singled-out component at large Z with r = 1
// (A = C, where G cancels most) at M = 20, 101 components at X = 4e-7
// (every Z 1e7..4e7) and at X = 2.4e227, DLL_ROUT12 over 101 components
// at X = 1e-8; each one call, timed alone by Google Benchmark, its bound
// reported beside the time (the counter "bound"; inf with a NaN value).
constexpr double hard_z[] = {1e3, 1e6, 1e7, 3e7, 9.9e7, 1e12};
constexpr int hard_z_count = sizeof hard_z / sizeof hard_z[0];

void BM_HardCall(benchmark::State& state) {
    double A[101], B[101], C[101];
    const int which = static_cast<int>(state.range(0));
    for (int i = 0; i < 101; ++i) {
        A[i] = 0.3 + 0.02 * i, B[i] = 0.6 + 0.01 * i, C[i] = 0.4 + 0.015 * i;
    }
    quarrix::mathematics::result r;
    for (auto _ : state) {
        if (which < hard_z_count) {
            A[0] = 1.0, C[0] = 1.0, B[0] = std::sqrt(4.0 / hard_z[which]);
            r = quarrix::mathematics::evaluate_dll_rout(2, A, B, C, 1.0, 1.0, 20, 1, 1);
        } else if (which == hard_z_count) {
            r = quarrix::mathematics::evaluate_dll_rout(101, A, B, C, 1.0, 4e-7, 20, 17, 88);
        } else if (which == hard_z_count + 1) {
            r = quarrix::mathematics::evaluate_dll_rout(101, A, B, C, 1.0, 2.4e227, 18, 17, 88);
        } else {
            r = quarrix::mathematics::evaluate_dll_rout12(101, A, B, C, 1e-8);
        }
        benchmark::DoNotOptimize(r);
    }
    state.counters["bound"] = r.bound;
}

double seconds_of(double (*f)(const sweep_call&), const sweep_call& c) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(f(c));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct distribution {
    double median = 0, p90 = 0, p99 = 0, max = 0, mean = 0;
};

distribution distribution_of(std::vector<double> t) {
    distribution d;
    if (t.empty()) {
        return d;
    }
    std::sort(t.begin(), t.end());
    const auto at = [&](double q) { return t[std::min(t.size() - 1, static_cast<std::size_t>(q * t.size()))]; };
    d.median = at(0.5), d.p90 = at(0.9), d.p99 = at(0.99), d.max = t.back();
    for (double x : t) {
        d.mean += x / static_cast<double>(t.size());
    }
    return d;
}

void print_distributions() {
    std::vector<double> old_times, new_times;
    for (const sweep_call& c : the_sweep) {
        double best_old = INFINITY, best_new = INFINITY;
        for (int r = 0; r < repetitions; ++r) {
            best_old = std::min(best_old, seconds_of(legacy, c));
            best_new = std::min(best_new, seconds_of(mathematics, c));
        }
        old_times.push_back(best_old);
        new_times.push_back(best_new);
    }
    const distribution o = distribution_of(old_times), n = distribution_of(new_times);
    std::printf("\nPer call, minimum of %d interleaved repetitions, %zu calls (microseconds):\n", repetitions,
                the_sweep.size());
    std::printf("| | median | p90 | p99 | max | mean |\n|---|---|---|---|---|---|\n");
    for (const auto& [name, d] : {std::pair{"legacy DLL_ROUT", o}, std::pair{"mathematics", n}}) {
        std::printf("| %s | %.2f | %.2f | %.2f | %.1f | %.2f |\n", name, 1e6 * d.median, 1e6 * d.p90, 1e6 * d.p99,
                    1e6 * d.max, 1e6 * d.mean);
    }
    std::printf("ratio of means %.2f, of medians %.2f\n", n.mean / o.mean, n.median / o.median);
    std::printf("\nMedians by M (microseconds): | M | legacy | mathematics | ratio |\n");
    for (int M = 0; M <= 20; M += 1) {
        std::vector<double> a, b;
        for (std::size_t i = 0; i < the_sweep.size(); ++i) {
            if (the_sweep[i].M == M) {
                a.push_back(old_times[i]), b.push_back(new_times[i]);
            }
        }
        const distribution da = distribution_of(a), db = distribution_of(b);
        std::printf("| %d | %.2f | %.2f | %.2f |\n", M, 1e6 * da.median, 1e6 * db.median, db.median / da.median);
    }
    std::printf("\nBy the largest Z of K1 and K2 (microseconds): | Z | calls | legacy median | mathematics median | "
                "mathematics p99 | mathematics max |\n");
    const double edges[] = {0.0, 1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, INFINITY};
    for (int b = 0; b + 1 < static_cast<int>(sizeof edges / sizeof edges[0]); ++b) {
        std::vector<double> a, m;
        for (std::size_t i = 0; i < the_sweep.size(); ++i) {
            if (the_sweep[i].largest_z >= edges[b] && the_sweep[i].largest_z < edges[b + 1]) {
                a.push_back(old_times[i]), m.push_back(new_times[i]);
            }
        }
        if (a.empty()) {
            continue;
        }
        const distribution da = distribution_of(a), dm = distribution_of(m);
        std::printf("| %g..%g | %zu | %.2f | %.2f | %.1f | %.1f |\n", edges[b], edges[b + 1], a.size(),
                    1e6 * da.median, 1e6 * dm.median, 1e6 * dm.p99, 1e6 * dm.max);
    }
}

}  // namespace

BENCHMARK(BM_SweepLegacy)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SweepMathematics)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK_CAPTURE(BM_Rout12, legacy, false)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Rout12, mathematics, true)->Arg(1)->Arg(3)->Arg(10)->Unit(benchmark::kMicrosecond);
// 0..5: r = 1, M = 20 at the Z of hard_z; 6: N = 101, X = 4e-7;
// 7: N = 101, X = 2.4e227; 8: DLL_ROUT12, N = 101, X = 1e-8.
BENCHMARK(BM_HardCall)->DenseRange(0, hard_z_count + 2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--calls=", 8) == 0) {
            calls_wanted = std::atol(argv[i] + 8);
        } else if (std::strncmp(argv[i], "--repetitions=", 14) == 0) {
            repetitions = std::atoi(argv[i] + 14);
        } else {
            rest.push_back(argv[i]);
        }
    }
    the_sweep = sweep(calls_wanted, 20261225);
    int count = static_cast<int>(rest.size());
    benchmark::Initialize(&count, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    print_distributions();
    return 0;
}
