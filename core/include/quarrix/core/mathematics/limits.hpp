// The evaluator's limits, each stated once.
#pragma once

#include <cstdint>

namespace quarrix::mathematics {

// Every value returned meets this relative bound, or its bound says that
// it cannot: above it the call is evaluated again in the wide precision.
inline constexpr double target_relative_bound = 1e-14;

// The Bessel values' reach: Miller's recurrence runs about max(z/2,
// sqrt(150 z)) steps and its start series about z terms, so the work grows
// with z; beyond these the bound is infinite (about 0.3 ms at the limit in
// double-double).
inline constexpr double bessel_argument_limit = 2.0e4;
inline constexpr std::int32_t bessel_start_limit = 40000;
inline constexpr std::int32_t series_term_limit = 100000;

}  // namespace quarrix::mathematics
