// Searches random arguments for the ones whose e^x lies closest to a
// rounding boundary of binary64 (a midpoint between two adjacent doubles),
// and prints the closest as rows of tests/exp/exp_hard_cases.inc.
//
//   find_exp_hard_cases COUNT [SEED]
//
// Distances are measured with MPFR at 160 bits; arguments with normal
// results only (x in [-708, 709]), half uniform in value, half uniform in
// the exponent.
#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "exp_midpoint_distance.hpp"

namespace {

struct Candidate {
    double x;
    double distance;
};

double draw(std::mt19937_64& random, long i) {
    if (i % 2 == 0) {
        return std::uniform_real_distribution<double>(-708.0, 709.0)(random);
    }
    const int e = static_cast<int>(random() % 60) - 50;
    const double x = std::ldexp(1.0 + std::ldexp(static_cast<double>(random() >> 12), -52), e);
    return (random() & 1) ? -x : x;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s COUNT [SEED]\n", argv[0]);
        return 2;
    }
    const long count = std::atol(argv[1]);
    std::mt19937_64 random(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1);
    mpfr_t value, midpoint;
    mpfr_init2(value, 160);
    mpfr_init2(midpoint, 160);
    constexpr std::size_t kept_count = 16;
    std::vector<Candidate> closest;
    for (long i = 0; i < count; ++i) {
        const double x = draw(random, i);
        const double distance = quarrix::tools::exp_distance_to_midpoint(x, value, midpoint);
        if (closest.size() < kept_count || distance < closest.back().distance) {
            closest.push_back({x, distance});
            std::sort(closest.begin(), closest.end(),
                      [](const Candidate& a, const Candidate& b) { return a.distance < b.distance; });
            if (closest.size() > kept_count) {
                closest.pop_back();
            }
        }
    }
    std::printf("// The %zu closest of %ld random arguments (tools/find_exp_hard_cases.cpp).\n", closest.size(), count);
    for (const Candidate& c : closest) {
        std::printf("{%a, %.6e},  // 2^%.1f\n", c.x, c.distance, std::log2(c.distance));
    }
    mpfr_clear(value);
    mpfr_clear(midpoint);
    return 0;
}
