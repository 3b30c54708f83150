// What quarrix-eval's modes share: one call's arguments as the host passes
// them, the rule that decides whether a call can be made (with messages
// that name the values as the user gave them), the call through the
// loaded routine, and how RES is printed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "csv_reader.hpp"
#include "options.hpp"
#include "quarrix/quarrix_limits.h"

namespace quarrix::cli {

inline constexpr int max_components = QUARRIX_MAX_COMPONENTS;
inline constexpr int max_order = QUARRIX_MAX_ORDER;

// Where a value of a call came from, for the messages about it.
enum class origin { option, column, fallback };

// One call's arguments, in the host's arrays of 101 elements.
struct host_call {
    int line = 0;
    std::int32_t n = 0;
    std::vector<double> a = std::vector<double>(max_components, 0.0);
    std::vector<double> b = std::vector<double>(max_components, 0.0);
    std::vector<double> c = std::vector<double>(max_components, 0.0);
    double x = 1.0, w = 1.0;
    std::int32_t m = 0, k1 = 1, k2 = 2;
    origin m_from = origin::fallback, k1_from = origin::fallback, k2_from = origin::fallback;
};

// "line L, field F (COLUMN)" for messages.
std::string field_reference(const csv_record& record, std::size_t field, const std::string& column);

// Why a record that starts with '#' was read as data, for its messages
// ("" for any other record).
std::string comment_hint(const csv_record& record);

std::string upper(std::string text);

// Whether a field of RECORD reads as a number (a row of names has none).
bool any_field_is_number(const csv_record& record, const options& o);

number_syntax syntax_of(const options& o);

// The reason the call cannot be made, if any, after PREFIX; BATCH names
// M, K1 and K2 as columns where they came from one.
std::optional<std::string> index_problem(const host_call& e, bool convolution, const std::string& prefix,
                                         bool batch);

struct loaded_routine {
    bool convolution;
    void (*address)(void);

    // RES, or nullopt when the library left it unwritten.
    std::optional<double> operator()(const host_call& e) const;
};

// RES as printed: 17 significant digits, or the bit pattern; a NaN or an
// infinity in words, the same on every platform.
std::string formatted(double value, bool hex);

// Flushes standard output; a failed write ends the program with status 1.
void finish_output();

}  // namespace quarrix::cli
