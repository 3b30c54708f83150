// The series variants this processor can run, for the tests that compare
// each with the literal evaluation.  Plain C++ (no GoogleTest, no POSIX),
// so that the Windows builds of lane_identity include it too.
#pragma once

#include <vector>

#include "quarrix/core/variants/cpu_features.hpp"
#include "quarrix/core/variants/variants.hpp"

namespace quarrix::test {

struct Variant {
    const char* name;
    series_variant variant;
};

// The scalar tables and SSE2 lanes always; AVX2 lanes where the processor
// has AVX2, whatever QUARRIX_ISA says (it lowers only the dispatched choice).
inline std::vector<Variant> runnable_variants() {
    std::vector<Variant> list = {{"scalar tables", series_variant::scalar_tables},
                                 {"SSE2 lanes", series_variant::sse2_lanes}};
    if ((supported_cpu_features() & feature_avx2) != 0) {
        list.push_back({"AVX2 lanes", series_variant::avx2_lanes});
    }
    return list;
}

}  // namespace quarrix::test
