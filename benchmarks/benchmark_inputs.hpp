// The benchmarks' components: 101 of them with Z from about 4 to 6, W and
// X, the same for every benchmark so that their times compare.
#pragma once

#include <array>

namespace quarrix::benchmarks {

struct inputs {
    std::array<double, 101> A, B, C;
    double W = 0.75;
    double X = 1.25;
};

inline inputs usual_inputs() {
    inputs in;
    for (int i = 0; i < 101; ++i) {
        in.A[i] = 0.9 + 0.05 * i;
        in.B[i] = 1.1 + 0.004 * i;
        in.C[i] = 1.2 - 0.003 * i;
    }
    return in;
}

}  // namespace quarrix::benchmarks
