// The one NaN a result is written as.
//
// IEEE 754 leaves the sign and payload of a NaN result open, and they do
// differ between builds: which operand's NaN propagates depends on operand
// order, which compilers commute freely, and the x86 default NaN is
// negative.  A host comparing results bit for bit across platforms gets the
// same bits only if every NaN is written as one pattern: the positive quiet
// NaN 0x7ff8000000000000.
#pragma once

#include <bit>
#include <cstdint>

namespace quarrix {

inline constexpr std::uint64_t canonical_nan_bits = 0x7ff8000000000000u;

// The value itself, or the canonical NaN for any NaN.  The test is on the
// bits (exponent all ones, fraction not zero), so it raises no flag even for
// a signalling NaN.
inline double canonical_result(double value) {
    const std::uint64_t magnitude = std::bit_cast<std::uint64_t>(value) & 0x7fffffffffffffffu;
    return magnitude > 0x7ff0000000000000u ? std::bit_cast<double>(canonical_nan_bits) : value;
}

}  // namespace quarrix
