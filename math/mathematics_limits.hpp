// The evaluator's limits, each stated once.
#pragma once

#include <cstdint>

namespace quarrix::mathematics {

// Every value returned meets this relative bound, or its bound says that
// it cannot: above it the call is evaluated again in the wide precision.
inline constexpr double target_relative_bound = 1e-14;

// The Bessel values' reach: Miller's recurrence and the continued fraction
// of its start run about sqrt(150 z) and sqrt(300 z) steps, so the work
// grows with sqrt(z); beyond these the bound is infinite (a call near the
// limit, Z = 9.9e7, takes 16 ms in double-double and 0.26 s in 256 bits).
inline constexpr double bessel_argument_limit = 1.0e8;
inline constexpr std::int32_t bessel_start_limit = 1000000;

}  // namespace quarrix::mathematics
