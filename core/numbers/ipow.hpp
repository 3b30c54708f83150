// Integer powers and sign factors of the numeric core.
#pragma once

#include <cstdint>

namespace quarrix {

// x ** n for a binary64 x and a 32-bit n by binary exponentiation, right to
// left: the set bits of |n| select the squares x, x^2, x^4, ... that are
// multiplied into the result in ascending order.  x ** 0 is 1 for every x,
// and a negative n takes the reciprocal of x ** |n| as its last operation.
// Only IEEE multiplications and one division are used, so every platform
// gives the same bits.
template <class Real>
constexpr Real ipow(Real x, std::int32_t n) {
    std::uint32_t bits = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
    Real result = 1;
    Real square = x;
    while (bits != 0u) {
        if ((bits & 1u) != 0u) {
            result = result * square;
        }
        bits >>= 1u;
        if (bits != 0u) {
            square = square * square;
        }
    }
    return n < 0 ? static_cast<Real>(1) / result : result;
}

// (-1)^k, exactly +1.0 or -1.0 for every integer k (the value of -1.0 raised
// to k in binary32 or binary64 alike).
constexpr double sign_power(std::int32_t k) {
    return (k & 1) != 0 ? -1.0 : 1.0;
}

}  // namespace quarrix
