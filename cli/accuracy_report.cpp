#include "accuracy_report.hpp"

#include <cstdio>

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

std::string accuracy_report(const quarrix::reference::accuracy& a) {
    char line[256];
    std::string text = "mathematics: " + a.mathematics + "\n";
    std::snprintf(line, sizeof line, "correct digits: %.1f (RES against the mathematics)\n", a.total_digits);
    text += line;
    if (a.rounding_measured) {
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
    if (a.rounding_measured) {
        std::snprintf(numbers, sizeof numbers, "%.1f,%.1f,%.1f", a.total_digits, a.approximation_digits,
                      a.rounding_digits);
    } else {
        std::snprintf(numbers, sizeof numbers, "%.1f,,", a.total_digits);
    }
    std::string note = a.meaningful ? "" : "RES is not meaningful here: " + a.why;
    if (!a.rounding_measured) {
        note += std::string(note.empty() ? "" : "; ") + "split not measured: " + a.branch;
    }
    std::string quoted = "\"";
    for (const char ch : note) {
        quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    }
    return a.mathematics + "," + numbers + "," + (note.empty() ? "" : quoted + "\"");
}
}  // namespace quarrix::cli
