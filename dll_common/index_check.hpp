// The index rules of both exports, and how an index error is reported: one
// line on standard error naming the routine and the offending value.  The
// call then returns without writing its result; nothing aborts the host.
#pragma once

#include <cstdint>

namespace quarrix::dll {

// The libraries' index rule (quarrix_index_rule.h), reported: true when
// the call may run.  DLL_ROUT12: component N > 101 would lie outside the
// host's arrays.  DLL_ROUT: the same, then K1 and K2 in the first trip of
// phase 3, then order 21 of Q1/Q2; with M < 0 K1 and K2 are only compared,
// never used as indexes, so any values pass.
bool dll_rout12_indexes_valid(std::int32_t N);

bool dll_rout_indexes_valid(std::int32_t N, std::int32_t M, std::int32_t K1, std::int32_t K2);

// Writes "ROUTINE: index error: NAME = VALUE, allowed ALLOWED; RES not written".
void report_index_error(const char* routine, const char* name, std::int32_t value, const char* allowed);

}  // namespace quarrix::dll
