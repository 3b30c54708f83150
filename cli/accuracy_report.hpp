// --error, --math and --reference: the call handed to the reference and
// the evaluator of the mathematics, and how their answers are printed.
#pragma once

#include <string>

#include "evaluation.hpp"
#include "reference/reference.hpp"

namespace quarrix::cli {

quarrix::reference::call reference_call(const host_call& e, bool convolution);

// --error's assessment: quick, or with the split (--split).
quarrix::reference::accuracy assessment(const host_call& e, bool convolution, bool split, double res);

// --math: the evaluator's value, its bound, and whether the value is
// proven correctly rounded.
struct mathematics_answer {
    double value = 0.0;
    double bound = 0.0;
    bool correctly_rounded = false;
};
mathematics_answer mathematics_of(const host_call& e, bool convolution);

// A relative error bound as printed: 3 significant digits rounded up,
// "inf" for none.
std::string bound_text(double bound);

// The lines --error prints after RES.
std::string accuracy_report(const quarrix::reference::accuracy& a);

// The --error columns of a batch record.
std::string accuracy_columns(const quarrix::reference::accuracy& a);

}  // namespace quarrix::cli
