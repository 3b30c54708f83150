/*
 * Carries one host call to the reference or to the evaluator of the mathematics, and turns what
 * comes back into text. The first functions repack the call's arrays and scalars, with a flag
 * choosing between the DLL_ROUT and DLL_ROUT12 forms. The rest format: gradient fields and their
 * header for a batch, error bounds rounded upward, and the accuracy result either as lines to read
 * or as CSV columns. Header and row functions must agree on column order and count, because the
 * batch joins their strings without checking them. No state is kept between calls.
 */
#include "accuracy_report.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "math/mathematics.hpp"

namespace quarrix::cli {

// The arrays are handed over as pointers into E, so E must outlive the returned call and keep its
// arrays unchanged while it is in use.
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
    // Filled by position: the order must follow the members of mathematics_answer, where the two
    // bounds are both doubles and a swap would compile.
    return {r.value, r.bound, r.correctly_rounded, r.absolute_bound};
}

std::vector<std::string> gradient_fields(const host_call& e, bool convolution, bool hex) {
    const auto g = std::make_unique<quarrix::mathematics::gradient>();
    if (convolution) {
        quarrix::mathematics::gradient_dll_rout(e.n, e.a.data(), e.b.data(), e.c.data(), e.w, e.x, e.m, e.k1, e.k2,
                                                *g);
    } else {
        quarrix::mathematics::gradient_dll_rout12(e.n, e.a.data(), e.b.data(), e.c.data(), e.x, *g);
    }
    std::vector<std::string> fields;
    const auto add = [&](const std::string& name, const quarrix::mathematics::derivative& d) {
        fields.push_back(name + "," + formatted(d.value, hex) + "," + bound_text(d.bound));
    };
    // The order is a contract with gradient_columns, which finds fields by index: component i
    // (from 0) occupies 3i to 3i+2, dX is at 3n and dW at 3n+1.
    for (int i = 0; i < e.n; ++i) {
        const std::string index = std::to_string(i + 1);
        add("dA" + index, g->dA[i]);
        add("dB" + index, g->dB[i]);
        add("dC" + index, g->dC[i]);
    }
    add("dX", g->dX);
    if (convolution) {
        add("dW", g->dW);
    }
    return fields;
}

// Every name starts with its own comma, so the result can follow an existing column directly. One
// component without convolution gives eight commas, for four derivatives and their bounds; the
// batch counts these commas to pad a row it could not evaluate.
std::string gradient_header(int components, bool convolution) {
    std::string header;
    const auto add = [&](const std::string& name) { header += "," + name + "," + name + "_bound"; };
    for (int i = 1; i <= components; ++i) {
        for (const char* parameter : {"dA", "dB", "dC"}) {
            add(parameter + std::to_string(i));
        }
    }
    add("dX");
    if (convolution) {
        add("dW");
    }
    return header;
}

// Needs N no greater than COMPONENTS, and FIELDS made with the same N and CONVOLUTION, since the
// indexes are not checked.
std::string gradient_columns(const std::vector<std::string>& fields, int n, int components, bool convolution) {
    // Each field is "name,value,bound": the columns are its last two.
    const auto columns_of = [](const std::string& field) { return field.substr(field.find(',')); };
    std::string row;
    for (int i = 0; i < 3 * n; ++i) {
        row += columns_of(fields[i]);
    }
    for (int i = n; i < components; ++i) {
        // Six commas stand for one absent component: three derivatives, each with a value and a
        // bound. This keeps dX and dW under their headings in shorter rows.
        row += ",,,,,,";
    }
    row += columns_of(fields[3 * n]);
    if (convolution) {
        row += columns_of(fields[3 * n + 1]);
    }
    return row;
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
    // Reading the decimal back shows whether printing rounded down. For 1.2345e-16 the text is
    // 1.23e-16, too low, so the mantissa 123 becomes 124. The fixed digit positions rely on a
    // bound that is not negative.
    if (std::strtod(digits, nullptr) < bound) {
        int mantissa = (digits[0] - '0') * 100 + (digits[2] - '0') * 10 + (digits[3] - '0') + 1;
        int exponent = std::atoi(digits + 5);
        // A carry out of three digits: 9.991e-5 prints as 9.99e-05, its mantissa goes to 1000, and
        // the result is 1.00e-4.
        if (mantissa == 1000) {
            mantissa = 100;
            ++exponent;
        }
        std::snprintf(digits, sizeof digits, "%d.%02de%d", mantissa / 100, mantissa % 100, exponent);
    }
    char text[32];
    // The value already has three significant digits, so this rounds nothing further; it only
    // drops trailing zeros, as in 0.0001 for 1.00e-4.
    std::snprintf(text, sizeof text, "%.3g", std::strtod(digits, nullptr));
    return text;
}

namespace {

// Digits as a number with one decimal; where there are none to count (RES
// NaN, the mathematics without a value) EMPTY, never -inf or nan.
std::string digits_text(double digits, const char* empty) {
    if (!std::isfinite(digits)) {
        return empty;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", digits);
    return text;
}

}  // namespace

std::string accuracy_report(const quarrix::reference::accuracy& a) {
    char line[256];
    std::string text = "mathematics: " + a.mathematics + "\n";
    text += "correct digits: " + digits_text(a.total_digits, "none") + " (RES against the mathematics)\n";
    if (a.mathematics_bound > 0.0) {
        text += "relative error bound of the mathematics: " + bound_text(a.mathematics_bound) + "\n";
    }
    // Without a split nothing is printed about it; the last branch is for a split that was asked
    // for but could not be measured.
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

// Yields five columns in the order of the batch header: mathematics, the three digit counts, note.
// Without a measured split the lone comma leaves both split columns empty but present.
std::string accuracy_columns(const quarrix::reference::accuracy& a) {
    const std::string numbers = digits_text(a.total_digits, "") + "," +
                                (a.split && a.rounding_measured ? digits_text(a.approximation_digits, "") + "," +
                                                                      digits_text(a.rounding_digits, "")
                                                                : std::string(","));
    std::string note = a.meaningful ? "" : "RES is not meaningful here: " + a.why;
    if (a.split && !a.rounding_measured) {
        note += std::string(note.empty() ? "" : "; ") + "split not measured: " + a.branch;
    }
    // The note is free text that may hold commas, so it is quoted and each inner quote doubled, as
    // CSV requires. An empty note is written as an empty field without quotes.
    std::string quoted = "\"";
    for (const char ch : note) {
        quoted += ch == '"' ? std::string("\"\"") : std::string(1, ch);
    }
    return a.mathematics + "," + numbers + "," + (note.empty() ? "" : quoted + "\"");
}
}  // namespace quarrix::cli
