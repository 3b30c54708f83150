/*
 * Holds the steps around one call of the library. index_problem settles whether the arguments can
 * be passed on, which must be known before loaded_routine makes the call and tells a written
 * result from an unwritten one; formatted then turns the value into text, and finish_output makes
 * sure that the text has left the buffer. The remaining helpers word the messages about records,
 * fields and index values. No state is kept between calls, and only finish_output can end the
 * program.
 */
#include "evaluation.hpp"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"
#include "quarrix/quarrix_index_rule.h"

namespace quarrix::cli {

number_syntax syntax_of(const options& o) { return {o.allow_nonfinite, o.decimal_comma}; }

std::string field_reference(const csv_record& record, std::size_t field, const std::string& column) {
    return "line " + std::to_string(record.line) + ", field " + std::to_string(field + 1) +
           (column.empty() ? "" : " (" + column + ")");
}

std::string comment_hint(const csv_record& record) {
    // The emptiness tests must precede the [0] accesses. Spreadsheet errors such as #N/A also
    // start with '#', and a hint about comments would mislead there.
    const bool looks_like_comment = !record.fields.empty() && !record.fields[0].empty() &&
                                    record.fields[0][0] == '#' &&
                                    !quarrix::cli::is_spreadsheet_error(record.fields[0]);
    return looks_like_comment ? " (a line starting with '#' is a comment only before the first record that holds "
                                "a number, and only when no other field of it is a number)"
                              : "";
}

std::string upper(std::string text) {
    // std::toupper is undefined for negative values other than EOF, so the lambda takes its
    // character as unsigned.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool any_field_is_number(const csv_record& record, const options& o) {
    for (const std::string& field : record.fields) {
        double ignored = 0.0;
        // parse_real returns a reason on failure, so an empty result means a number. Non-finite
        // words count as numbers here whatever --allow-nonfinite says.
        if (!quarrix::cli::parse_real(field, {true, o.decimal_comma}, ignored)) {
            return true;
        }
    }
    return false;
}

// How a message names M, K1 or K2 with VALUE: as the option the user gave
// (--k2 4), as the batch column (K2 4), or as the default they did not set.
namespace {

std::string named_value(const char* name, std::int32_t value, origin from, bool batch) {
    const std::string upper_name = upper(name);
    switch (from) {
    case origin::option:
        return std::string("--") + name + " " + std::to_string(value);
    case origin::column:
        return upper_name + " " + std::to_string(value);
    case origin::fallback:
        break;
    }
    // BATCH matters only for a default: K2 left at 2 reads "K2 2 (the default: no K2 column, no
    // --k2)" in a batch, and without the column part otherwise.
    return upper_name + " " + std::to_string(value) + " (the default: no " + (batch ? upper_name + " column, no " : "") +
           "--" + name + ")";
}

}  // namespace

// The reason the call cannot be made, if any, after PREFIX: no components,
// or what the host-side rule (quarrix_index_rule.h) refuses, the value
// named as the user gave it.
std::optional<std::string> index_problem(const host_call& e, bool convolution, const std::string& prefix,
                                         bool batch) {
    if (e.n == 0) {
        return prefix.empty() ? "no components in the input" : prefix + "no components";
    }
    if (e.n > max_components) {
        return prefix + "too many components (at most " + std::to_string(max_components) + ")";
    }
    // DLL_ROUT12 is not passed M, K1 or K2, so the component count alone decides for it.
    if (!convolution) {
        return std::nullopt;
    }
    const std::string components_given = " is outside 1.." + std::to_string(e.n) + " (the components given)";
    switch (quarrix_rout_index_problem(e.n, e.m, e.k1, e.k2)) {
        case QUARRIX_INDEX_VALID:
            return std::nullopt;
        case QUARRIX_TOO_MANY_COMPONENTS:
            break;
        case QUARRIX_ORDER_OUTSIDE:
            return prefix + named_value("m", e.m, e.m_from, batch) + " is outside -1.." + std::to_string(max_order);
        case QUARRIX_K1_OUTSIDE:
            return prefix + named_value("k1", e.k1, e.k1_from, batch) + components_given;
        case QUARRIX_K2_OUTSIDE:
            // Three components and --k2 4 give "--k2 4 is outside 1..3 (the components given)"
            // after the prefix.
            return prefix + named_value("k2", e.k2, e.k2_from, batch) + components_given;
    }
    return prefix + "too many components (at most " + std::to_string(max_components) + ")";
}


std::string formatted(double value, bool hex) {
    char text[64];
    if (hex) {
        // The bit pattern is taken before the NaN test, so a NaN keeps its sign and payload; 1.0
        // gives 0x3ff0000000000000.
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::snprintf(text, sizeof text, "0x%016" PRIx64, bits);
    } else if (std::isnan(value)) {
        std::snprintf(text, sizeof text, "nan");
    } else if (std::isinf(value)) {
        std::snprintf(text, sizeof text, value > 0 ? "inf" : "-inf");
    } else {
        // 17 significant digits are enough for any finite binary64 value to read back unchanged.
        std::snprintf(text, sizeof text, "%.17g", value);
    }
    return text;
}

std::optional<double> loaded_routine::operator()(const host_call& e) const {
        const std::uint64_t unwritten_bits = 0x7ff4dead0000beefu;  // a signalling NaN: no call writes it
        double res;
        std::memcpy(&res, &unwritten_bits, sizeof res);
        // The address must belong to the routine that convolution selects: the signatures differ,
        // and a call through the wrong one is undefined.
        if (convolution) {
            reinterpret_cast<DLL_ROUT_FN>(address)(&e.n, e.a.data(), e.b.data(), e.c.data(), &e.w, &e.x, &e.m,
                                                   &e.k1, &e.k2, &res);
        } else {
            reinterpret_cast<DLL_ROUT12_FN>(address)(&e.n, e.a.data(), e.b.data(), e.c.data(), &e.x, nullptr, &res);
        }
        std::uint64_t bits;
        std::memcpy(&bits, &res, sizeof bits);
        // The comparison is made on bits because a NaN never equals itself as a double.
        return bits == unwritten_bits ? std::nullopt : std::optional<double>(res);
    }

void finish_output() {
    // ferror also catches a write that failed before this last flush.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        fail(std::string("cannot write the output: ") + std::strerror(errno));
    }
}

}  // namespace quarrix::cli
