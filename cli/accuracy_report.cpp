#include "accuracy_report.hpp"

#include <cmath>
#include <cstdio>

#include "math/mathematics.hpp"

namespace quarrix::cli {

quarrix::reference::call reference_call(const host_call& e, bool convolution) {
    quarrix::reference::call c;
    c.convolution = convolution;
    c.N = e.n;
    c.A = e.a.data();
    c.B = e.b.data();
    c.C = e.c.data();
    c.W = e.w;
    c.X = e.x;
    c.M = e.m;
    c.K1 = e.k1;
    c.K2 = e.k2;
    return c;
}

quarrix::reference::accuracy assessment(const host_call& e, bool convolution, bool split, double res) {
    const quarrix::reference::call c = reference_call(e, convolution);
    return split ? quarrix::reference::assess(c, res) : quarrix::reference::assess_quickly(c, res);
}

mathematics_answer mathematics_of(const host_call& e, bool convolution) {
    const quarrix::mathematics::result r =
        convolution ? quarrix::mathematics::evaluate_dll_rout(e.n, e.a.data(), e.b.data(), e.c.data(), e.w, e.x, e.m,
                                                             e.k1, e.k2)
                    : quarrix::mathematics::evaluate_dll_rout12(e.n, e.a.data(), e.b.data(), e.c.data(), e.x);
    return {r.value, r.bound};
}

std::string bound_text(double bound) {
    if (std::isinf(bound) || std::isnan(bound)) {
        return "inf";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", bound);
    return text;
}

std::string accuracy_report(const quarrix::reference::accuracy& a) {
    char line[256];
    std::string text = "mathematics: " + a.mathematics + "\n";
    std::snprintf(line, sizeof line, "correct digits: %.1f (RES against the mathematics)\n", a.total_digits);
    text += line;
    if (a.mathematics_bound > 0.0) {
        text += "relative error bound of the mathematics: " + bound_text(a.mathematics_bound) + "\n";
    }
    if (!a.split) {
    } else if (a.rounding_measured) {
        std::snprintf(line, sizeof line,
                      "approximation: %.1f digits (the specified steps, in 100 digits, against the mathematics)\n"
                      "rounding: %.1f digits (RES against the specified steps)\n",
                      a.approximation_digits, a.rounding_digits);
        text += line;
    } else {
        text += "split not measured: " + a.branch + "\n";
    }
    if (!a.meaningful) {
        text += "RES is not meaningful here: " + a.why + "\n";
    }
    return text;
}

std::string accuracy_columns(const quarrix::reference::accuracy& a) {
    char numbers[128];
    if (!a.split) {
        std::snprintf(numbers, sizeof numbers, "%.1f,,", a.total_digits);
    } else if (a.rounding_measured) {
        std::snprintf(numbers, sizeof numbers, "%.1f,%.1f,%.1f", a.total_digits, a.approximation_digits,
                      a.rounding_digits);
    } else {
        std::snprintf(numbers, sizeof numbers, "%.1f,,", a.total_digits);
    }
    std::string note = a.meaningful ? "" : "RES is not meaningful here: " + a.why;
    if (a.split && !a.rounding_measured) {
        note += std::string(note.empty() ? "" : "; ") + "split not measured: " + a.branch;
    }
    std::string quoted = "\"";
    for (const char ch : note) {
        quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    }
    return a.mathematics + "," + numbers + "," + (note.empty() ? "" : quoted + "\"");
}
}  // namespace quarrix::cli
