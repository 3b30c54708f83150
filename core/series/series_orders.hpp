// The orders the series tables hold, from the host's order limit: J up to
// max_j, the inner indexes P2, P3, P4, MM and Q up to max_p, FN's orders
// 1..max_fn_order.  A header of their own, so that a family sized by them
// (the Bessel lanes) needs nothing else of the series.
#pragma once

#include <cstdint>

#include "core/numbers/index_limits.hpp"

namespace quarrix::generic {

constexpr std::int32_t max_j = max_order;
constexpr std::int32_t max_p = 2 * max_j;             // P2, P3, P4, MM, Q
constexpr std::int32_t max_fn_order = 2 * max_j + 1;  // FN orders 1..2J+1

}  // namespace quarrix::generic
