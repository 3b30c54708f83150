#include "accuracy_report.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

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
    return {r.value, r.bound, r.correctly_rounded};
}

// Three significant digits, rounded up: the decimal printed is never
// below the bound (a bound rounded to nearest would be, half the time, and
// the bounds are nearly tight).
std::string bound_text(double bound) {
    if (std::isinf(bound) || std::isnan(bound)) {
        return "inf";
    }
    if (bound == 0.0) {
        return "0";
    }
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.2e", bound);  // d.dde[+-]x
    if (std::strtod(digits, nullptr) < bound) {
        int mantissa = (digits[0] - '0') * 100 + (digits[2] - '0') * 10 + (digits[3] - '0') + 1;
        int exponent = std::atoi(digits + 5);
        if (mantissa == 1000) {
            mantissa = 100;
            ++exponent;
        }
        std::snprintf(digits, sizeof digits, "%d.%02de%d", mantissa / 100, mantissa % 100, exponent);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", std::strtod(digits, nullptr));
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
