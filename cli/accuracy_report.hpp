// --error and --reference: the call handed to the reference (exact Bessel
// functions, 100 digits), and how its verdict is printed.
#pragma once

#include <string>

#include "evaluation.hpp"
#include "quarrix/core/reference/reference.hpp"

namespace quarrix::cli {

quarrix::reference::call reference_call(const host_call& e, bool convolution);

// The lines --error prints after RES.
std::string accuracy_report(const quarrix::reference::accuracy& a);

// The --error columns of a batch record.
std::string accuracy_columns(const quarrix::reference::accuracy& a);

}  // namespace quarrix::cli
