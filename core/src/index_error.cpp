#include "quarrix/core/index_error.hpp"

#include <cstdio>

namespace quarrix {

void REPORT_INDEX_ERROR(const char* routine, const char* name, std::int32_t value, const char* allowed) {
    std::fprintf(stderr, "%s: index error: %s = %ld, allowed %s; RES not written\n", routine, name,
                 static_cast<long>(value), allowed);
    std::fflush(stderr);
}

}  // namespace quarrix
