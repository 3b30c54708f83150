// The series variants this processor can run, taken from the variant
// table, for the tests that compare each with the literal evaluation.
// Plain C++ (no GoogleTest, no POSIX), so that the Windows builds of
// lane_identity include it too.
#pragma once

#include <cstdio>
#include <vector>

#include "core/variants/variants.hpp"

namespace quarrix::test {

struct Variant {
    const char* name;
    series_variant variant;
};

// Every variant of the table the processor has, whatever QUARRIX_ISA says
// (it lowers only the dispatched choice); a variant it lacks is named as
// skipped, never dropped silently.
inline std::vector<Variant> runnable_variants() {
    std::vector<Variant> list;
    for (const variant_entry& entry : variant_table()) {
        if (variant_runnable(entry)) {
            list.push_back({entry.name, entry.variant});
        } else {
            std::printf("variant %s skipped: this processor lacks it\n", entry.name);
        }
    }
    return list;
}

}  // namespace quarrix::test
