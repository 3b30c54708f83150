// Which instruction sets the core's evaluations may use on this processor.
//
// Every variant gives the same bits: the exponential is correctly rounded
// with or without fused multiply-add, and the vector lanes apply to each
// lane exactly the binary64 operations of the scalar evaluation.  The
// choice only changes the speed.
//
// The processor is asked once (CPUID, and XGETBV for the operating
// system's support of the AVX and AVX-512 registers), by hand rather than through the
// compiler's run-time helpers, which need start-up code that the Windows
// DLLs do not run.  The environment variable QUARRIX_ISA may lower the
// choice, never raise it above what the processor has: "sse2" (binary64
// SSE2 only), "avx2" (AVX2 lanes, exponential without FMA), "avx2+fma" or
// "avx512" (eight lanes, with FMA).
// Any other value is ignored.
#pragma once

#include <atomic>

namespace quarrix {

enum cpu_feature : int {
    feature_fma = 1,   // the exponential's quick path with fused multiply-add
    feature_avx2 = 2,    // four binary64 lanes
    feature_avx512 = 4,  // eight binary64 lanes: AVX-512 F, DQ and VL with the ZMM state
};

namespace cpu_detail {

// The active features with bit 8 set once detected; 0 before.  Racing
// first calls detect alike and store the same value.
inline constexpr int detected_mark = 1 << 8;
extern std::atomic<int> active_features;
int detect_active_features();

}  // namespace cpu_detail

// The features the evaluations use: what the processor and the operating
// system support, lowered by QUARRIX_ISA.  Detected on the first call and
// kept (a property of the machine, not of any call); safe to call from
// several threads at once.
inline int active_cpu_features() {
    const int features = cpu_detail::active_features.load(std::memory_order_relaxed);
    return features != 0 ? features & ~cpu_detail::detected_mark : cpu_detail::detect_active_features();
}

// Whether the exponential takes its fused multiply-add path: where the
// processor has FMA and QUARRIX_ISA does not refuse it.  Decided here, with
// the detection, so that the exponential needs nothing of the variant table
// above it; inline: every exponential asks it, one load of the features
// detected once.
inline bool exp_uses_fma() { return (active_cpu_features() & feature_fma) != 0; }

// What the processor and operating system support, ignoring QUARRIX_ISA.
int supported_cpu_features();

// The name of a feature set, as QUARRIX_ISA spells it: "sse2", "avx2",
// "avx2+fma", "avx512" (or "sse2+fma" and "avx512 without fma", which
// QUARRIX_ISA does not offer).
const char* cpu_features_name(int features);

// The feature set a QUARRIX_ISA value names, or -1 for a value that names
// none (which the libraries ignore).
int cpu_features_named(const char* value);

}  // namespace quarrix
