// How the entry points report an index error: one line on standard error,
// naming the routine and the offending value.  The call then returns
// without writing its result; nothing aborts the host.
#pragma once

#include <cstdint>

namespace quarrix {

// Component arrays of the host hold indexes 1..101.
inline constexpr std::int32_t MAX_COMPONENTS = 101;

// Writes "ROUTINE: index error: NAME = VALUE, allowed ALLOWED; RES not written".
void REPORT_INDEX_ERROR(const char* routine, const char* name, std::int32_t value, const char* allowed);

}  // namespace quarrix
