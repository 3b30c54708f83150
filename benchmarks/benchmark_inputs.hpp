// The benchmarks' components: 101 of them with Z from about 4 to 6, W and
// X, the same for every benchmark so that their times compare.
#pragma once

#include <array>
#include <cmath>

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

// A hard set for DLL_ROUT: component 1 at Z = 20, component 2 at Z = 1
// with B^2 X / C = 0.1 (X = 1), the others as usual.
inline inputs hard_inputs() {
    inputs in = usual_inputs();
    in.X = 1.0;
    in.A[0] = 25.0, in.B[0] = 1.0, in.C[0] = 1.0;
    in.B[1] = std::sqrt(0.1), in.C[1] = 1.0, in.A[1] = std::pow(0.1 / 4.0, 2.0);
    return in;
}

}  // namespace quarrix::benchmarks
