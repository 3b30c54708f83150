// The index ranges of the host's arrays and of DLL_ROUT's series tables,
// from the public header that hosts read them from.
#pragma once

#include <cstdint>

#include "quarrix/quarrix_limits.h"

namespace quarrix {

// A, B and C hold components 1..101.
inline constexpr std::int32_t max_components = QUARRIX_MAX_COMPONENTS;
// Q1 and Q2 hold orders 0..20; every fast table covers them.
inline constexpr std::int32_t max_order = QUARRIX_MAX_ORDER;

}  // namespace quarrix
