// The evaluator's limits, each stated once.
#pragma once

#include <cstdint>

namespace quarrix::mathematics {

// Every value returned meets this relative bound, or its bound says that
// it cannot: above it the call is evaluated again in the wide precision.
inline constexpr double target_relative_bound = 1e-14;
// The derivatives likewise: above it the gradient is evaluated again in
// the wide precision (a derivative near zero against its terms may stay
// above it).
inline constexpr double target_derivative_bound = 1e-14;

// The Bessel values: from asymptotic_switch on, the large-argument
// expansion with its proven remainder (tracked_bessel.hpp) wherever up to
// expansion_term_limit terms meet the precision's target, at a cost that
// does not grow with Z; below it, and where the expansion falls short,
// Miller's recurrence, whose start and continued fraction run about
// sqrt(150 z) and sqrt(300 z) steps, up to bessel_argument_limit (beyond
// it, and never met in practice, an infinite bound).
inline constexpr double asymptotic_switch = 1000.0;
inline constexpr double bessel_argument_limit = 1.0e8;
inline constexpr std::int32_t bessel_start_limit = 1000000;
// The highest order any caller asks of the Bessel values (G(29) needs
// S_0..S_28).
inline constexpr std::int32_t highest_expansion_order = 28;

}  // namespace quarrix::mathematics
