// CPUID and XGETBV by hand; see core/variants/cpu_features.hpp.
#include "core/variants/cpu_features.hpp"

#include <atomic>

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

namespace quarrix {

namespace {

#if defined(__i386__) || defined(__x86_64__)

// XCR0: which register states the operating system saves on a switch.
unsigned long long extended_control_register() {
    unsigned low = 0;
    unsigned high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (static_cast<unsigned long long>(high) << 32) | low;
}

int detect_supported() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) {
        return 0;
    }
    const bool has_fma = (ecx & (1u << 12)) != 0;
    const bool has_osxsave = (ecx & (1u << 27)) != 0;
    const bool has_avx = (ecx & (1u << 28)) != 0;
    // The XMM and YMM states (bits 1 and 2) must both be saved by the
    // operating system before any VEX-encoded instruction may run.
    if (!has_osxsave || !has_avx || (extended_control_register() & 6u) != 6u) {
        return 0;
    }
    int features = has_fma ? feature_fma : 0;
#if defined(__x86_64__) || defined(__i386__)
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & (1u << 5)) != 0) {
        features |= feature_avx2;
        // AVX-512 F (bit 16), DQ (17) and VL (31), and the operating system
        // saving the opmask and ZMM states (XCR0 bits 5, 6 and 7).
        const unsigned avx512_bits = (1u << 16) | (1u << 17) | (1u << 31);
        if ((ebx & avx512_bits) == avx512_bits && (extended_control_register() & 0xE0u) == 0xE0u) {
            features |= feature_avx512;
        }
    }
#endif
    return features;
}

#else

int detect_supported() {
    return 0;
}

#endif

// Whether the C string TEXT is NAME (compared by hand: the libraries call
// nothing of the C runtime that they need not).
bool same_text(const char* text, const char* name) {
    for (; *text == *name; ++text, ++name) {
        if (*text == '\0') {
            return true;
        }
    }
    return false;
}

// QUARRIX_ISA as a feature set, or -1 when it is unset or unknown.
int requested_features() {
#if defined(_WIN32)
    char value[16] = {};
    const DWORD length = GetEnvironmentVariableA("QUARRIX_ISA", value, sizeof value);
    if (length == 0 || length >= sizeof value) {
        return -1;
    }
#else
    const char* value = std::getenv("QUARRIX_ISA");
    if (value == nullptr) {
        return -1;
    }
#endif
    return cpu_features_named(value);
}

using cpu_detail::detected_mark;
std::atomic<int> supported_features{0};

int supported_now() {
    int features = supported_features.load(std::memory_order_relaxed);
    if (features == 0) {
        features = detect_supported() | detected_mark;
        supported_features.store(features, std::memory_order_relaxed);
    }
    return features & ~detected_mark;
}

}  // namespace

int supported_cpu_features() {
    return supported_now();
}

namespace cpu_detail {

std::atomic<int> active_features{0};

int detect_active_features() {
    const int supported = supported_now();
    const int requested = requested_features();
    const int features = requested < 0 ? supported : (supported & requested);
    active_features.store(features | detected_mark, std::memory_order_relaxed);
    return features;
}

}  // namespace cpu_detail

int cpu_features_named(const char* value) {
    if (same_text(value, "sse2")) {
        return 0;
    }
    if (same_text(value, "avx2")) {
        return feature_avx2;
    }
    if (same_text(value, "avx2+fma")) {
        return feature_avx2 | feature_fma;
    }
    if (same_text(value, "avx512")) {
        return feature_avx512 | feature_avx2 | feature_fma;
    }
    return -1;
}

const char* cpu_features_name(int features) {
    const bool fma = (features & feature_fma) != 0;
    if ((features & feature_avx512) != 0) {
        return fma ? "avx512" : "avx512 without fma";
    }
    if ((features & feature_avx2) != 0) {
        return fma ? "avx2+fma" : "avx2";
    }
    return fma ? "sse2+fma" : "sse2";
}

}  // namespace quarrix
