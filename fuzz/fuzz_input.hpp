// Decoding of fuzzer input bytes into a call of either exported routine,
// and the encoding the seed corpus is written in.
//
// Layout: four selector bytes for N, M, K1 and K2, then the doubles W, X
// and A, B, C of components 1, 2, ... in that order.  Each double is a tag
// byte followed, for tags below 192, by its eight bytes as they lie in
// memory; tags from 192 up pick a special value (signed zeros, infinities,
// NaN, subnormal and extreme magnitudes, the Bessel switch points).  Input
// that runs out leaves the remaining values at a well-behaved default.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "quarrix/quarrix_limits.h"

namespace quarrix::fuzz {

inline constexpr double special_values[] = {
    0.0, -0.0, std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
    std::numeric_limits<double>::denorm_min(), std::numeric_limits<double>::min(),
    std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), 1e-300, 1e300,
    1.0, -1.0, 2.0, 10.0, 25.0, 3.75, 0.5, 1.9999999999999998, 2.0000000000000004, 700.0, 710.0, -746.0,
};
inline constexpr int special_count = sizeof special_values / sizeof special_values[0];
inline constexpr std::uint8_t first_special_tag = 192;

inline constexpr int components_count = QUARRIX_MAX_COMPONENTS;

// The host's arrays: exactly 101 elements each, on the heap, so that an
// access beyond them is caught by AddressSanitizer.
struct Call {
    std::int32_t N = 3, M = 2, K1 = 1, K2 = 2;
    double W = 1.0, X = 1.0;
    std::unique_ptr<double[]> A{new double[components_count]};
    std::unique_ptr<double[]> B{new double[components_count]};
    std::unique_ptr<double[]> C{new double[components_count]};
};

class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }

    std::uint8_t byte(std::uint8_t fallback) { return at_ < size_ ? data_[at_++] : fallback; }

    double real(double fallback) {
        if (empty()) {
            return fallback;
        }
        const std::uint8_t tag = byte(0);
        if (tag >= first_special_tag) {
            return special_values[(tag - first_special_tag) % special_count];
        }
        if (size_ - at_ < sizeof(double)) {
            at_ = size_;
            return fallback;
        }
        double value;
        std::memcpy(&value, data_ + at_, sizeof value);
        at_ += sizeof value;
        return value;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// N in -8..111, M in -3..22, K in -3..104: the valid ranges and a margin
// of index errors on both sides.
inline std::int32_t n_of(std::uint8_t b) { return static_cast<std::int32_t>(b % 120) - 8; }
inline std::int32_t m_of(std::uint8_t b) { return static_cast<std::int32_t>(b % 26) - 3; }
inline std::int32_t k_of(std::uint8_t b) { return static_cast<std::int32_t>(b % 108) - 3; }

inline void decode(const std::uint8_t* data, std::size_t size, Call& call) {
    Reader in(data, size);
    call.N = n_of(in.byte(11));
    call.M = m_of(in.byte(5));
    call.K1 = k_of(in.byte(4));
    call.K2 = k_of(in.byte(5));
    call.W = in.real(0.75);
    call.X = in.real(1.25);
    for (int i = 0; i < components_count; ++i) {
        call.A[i] = in.real(1.0 + i / 8.0);
        call.B[i] = in.real(1.0 + i / 64.0);
        call.C[i] = in.real(1.5 - i / 128.0);
    }
}

// The inverse of decode for seed inputs (selectors clamped into range).
inline std::vector<std::uint8_t> encode(std::int32_t N, std::int32_t M, std::int32_t K1, std::int32_t K2, double W,
                                        double X, const double* A, const double* B, const double* C,
                                        int components) {
    auto selector = [](std::int32_t value, std::int32_t low, std::int32_t high) {
        const std::int32_t clamped = value < low ? low : (value > high ? high : value);
        return static_cast<std::uint8_t>(clamped - low);
    };
    std::vector<std::uint8_t> bytes = {selector(N, -8, 111), selector(M, -3, 22), selector(K1, -3, 104),
                                       selector(K2, -3, 104)};
    auto put = [&](double value) {
        bytes.push_back(0);
        const auto* raw = reinterpret_cast<const std::uint8_t*>(&value);
        bytes.insert(bytes.end(), raw, raw + sizeof value);
    };
    put(W);
    put(X);
    for (int i = 0; i < components; ++i) {
        put(A[i]);
        put(B[i]);
        put(C[i]);
    }
    return bytes;
}

// A bit pattern no call can write: a signalling NaN.  Arithmetic only ever
// produces quiet NaNs, so RES still holding it means RES was not written.
inline constexpr std::uint64_t unwritten_bits = 0x7ff4dead0000beefull;

inline double unwritten() {
    double value;
    std::memcpy(&value, &unwritten_bits, sizeof value);
    return value;
}

inline bool is_unwritten(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == unwritten_bits;
}

}  // namespace quarrix::fuzz
