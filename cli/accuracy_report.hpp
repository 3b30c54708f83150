// --error, --math and --reference: the call handed to the reference and
// the evaluator of the mathematics, and how their answers are printed.
#pragma once

#include <string>
#include <vector>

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
    double absolute_bound = 0.0;  // |value - exact| at most this; the one bound where the value is 0 within it
};
mathematics_answer mathematics_of(const host_call& e, bool convolution);

// --math --gradient: the partial derivatives, each as "name,value,bound"
// (dA1, dB1, dC1, ..., dX, and dW for DLL_ROUT), the value printed as
// formatted() prints RES and the bound as bound_text().
std::vector<std::string> gradient_fields(const host_call& e, bool convolution, bool hex);

// Their names, for a batch of up to COMPONENTS components: each with a
// column for its bound after it (dA1,dA1_bound,...).
std::string gradient_header(int components, bool convolution);

// A batch row's derivative columns: FIELDS (gradient_fields of a call with
// N components) padded with empty fields up to COMPONENTS components.
std::string gradient_columns(const std::vector<std::string>& fields, int n, int components, bool convolution);

// A relative error bound as printed: 3 significant digits rounded up,
// "inf" for none.
std::string bound_text(double bound);

// The lines --error prints after RES.
std::string accuracy_report(const quarrix::reference::accuracy& a);

// The --error columns of a batch record.
std::string accuracy_columns(const quarrix::reference::accuracy& a);

}  // namespace quarrix::cli
