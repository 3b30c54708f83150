// quarrix-eval: evaluates DLL_ROUT or DLL_ROUT12 through a library loaded at
// run time by file name, as a host program loads it, on components read
// from a spreadsheet's CSV export: one evaluation of the file's components,
// or (--batch) one evaluation per row.
//
// Every input is checked before the library is called: a bad record, field
// or index gives a message naming its line and field.  Exit status: 0 when
// every evaluation was made and printed, 1 for bad data, a failed
// evaluation, a failed write or too little memory, 2 for a usage error.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "csv_reader.hpp"
#include "options.hpp"
#include "platform.hpp"
#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"
#include "quarrix/core/variants/cpu_features.hpp"
#include "quarrix/quarrix_index_rule.h"
#include "quarrix/quarrix_limits.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#if defined(QUARRIX_HAVE_REFERENCE)
#include "quarrix/core/reference/reference.hpp"
#endif

namespace {

using quarrix::cli::csv_document;
using quarrix::cli::csv_record;
using quarrix::cli::exit_data;
using quarrix::cli::exit_usage;
using quarrix::cli::fail;
using quarrix::cli::options;
using quarrix::cli::printable;
using quarrix::cli::usage_error;

constexpr int max_components = QUARRIX_MAX_COMPONENTS;
constexpr int max_order = QUARRIX_MAX_ORDER;

quarrix::cli::number_syntax syntax_of(const options& o) { return {o.allow_nonfinite, o.decimal_comma}; }

std::string field_reference(const csv_record& record, std::size_t field, const std::string& column) {
    return "line " + std::to_string(record.line) + ", field " + std::to_string(field + 1) +
           (column.empty() ? "" : " (" + column + ")");
}

// Why a record that starts with '#' was read as data, for its messages.
std::string comment_hint(const csv_record& record) {
    const bool looks_like_comment = !record.fields.empty() && !record.fields[0].empty() &&
                                    record.fields[0][0] == '#' &&
                                    !quarrix::cli::is_spreadsheet_error(record.fields[0]);
    return looks_like_comment ? " (a line starting with '#' is a comment only before the first record that holds "
                                "a number, and only when no other field of it is a number)"
                              : "";
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool any_field_is_number(const csv_record& record, const options& o) {
    for (const std::string& field : record.fields) {
        double ignored = 0.0;
        if (!quarrix::cli::parse_real(field, {true, o.decimal_comma}, ignored)) {
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------------ the library

#if defined(_WIN32)
const char* const library_files[2] = {"Quarrix1_2.dll", "Quarrix1_3.dll"};
#else
const char* const library_files[2] = {"libQuarrix1_2.so", "libQuarrix1_3.so"};
#endif

// --library names a file as every file argument does: a bare name is the
// file in the working directory (never the system loader's search).
void* load_named_library(const std::string& given) {
    std::string path = given;
    if (path.find_first_of("/\\") == std::string::npos) {
        path = "./" + path;
    }
    const auto kind = quarrix::cli::kind_of(path);
    if (kind == quarrix::cli::path_kind::missing) {
        fail("cannot load the library " + printable(given) + ": no such file");
    }
    if (kind == quarrix::cli::path_kind::directory) {
        fail("cannot load the library " + printable(given) + ": is a directory");
    }
    std::string reason;
    void* library = quarrix::cli::open_library(path, reason);
    if (library == nullptr) {
        fail("cannot load the library " + printable(given) + ": " + printable(reason));
    }
    return library;
}

// Without --library: $QUARRIX_LIBRARY_DIR, then the executable's own folder
// (where the Windows kit puts the DLLs beside quarrix-eval.exe), then the
// system loader by file name, which on Linux searches the run path the
// build gives the program ($ORIGIN/../LIBDIR when installed, the library
// targets' folders in the build tree).  The working directory is never
// searched: a file of the same name there is not loaded.
void* load_library(const options& o) {
    if (!o.library.empty()) {
        return load_named_library(o.library);
    }
    const std::string file = library_files[o.convolution ? 1 : 0];
    std::vector<std::string> candidates;
    if (const auto dir = quarrix::cli::environment_value("QUARRIX_LIBRARY_DIR")) {
        candidates.push_back(*dir + "/" + file);
    }
    if (const std::string here = quarrix::cli::executable_directory(); !here.empty()) {
        candidates.push_back(here + "/" + file);
    }
#if !defined(_WIN32)
    candidates.push_back(file);  // the run path and the system's search, no folder given
#endif
    std::string tried;
    for (const std::string& path : candidates) {
        // A bare name goes to the loader's search; one with a folder must exist.
        if (path.find_first_of("/\\") != std::string::npos &&
            quarrix::cli::kind_of(path) != quarrix::cli::path_kind::other) {
            tried += (tried.empty() ? "" : "; ") + printable(path) + ": no such file";
            continue;
        }
        std::string reason;
        if (void* library = quarrix::cli::open_library(path, reason)) {
            return library;
        }
        tried += (tried.empty() ? "" : "; ") + printable(path) + ": " + printable(reason);
    }
    fail("cannot load the library (tried " + tried + "); name it with --library");
}

// ------------------------------------------------------ an evaluation

// Where a value of a call came from, for the messages about it.
enum class origin { option, column, fallback };

// One call's arguments, in the host's arrays of 101 elements.
struct Evaluation {
    int line = 0;
    std::int32_t n = 0;
    std::vector<double> a = std::vector<double>(max_components, 0.0);
    std::vector<double> b = std::vector<double>(max_components, 0.0);
    std::vector<double> c = std::vector<double>(max_components, 0.0);
    double x = 1.0, w = 1.0;
    std::int32_t m = 0, k1 = 1, k2 = 2;
    origin m_from = origin::fallback, k1_from = origin::fallback, k2_from = origin::fallback;
};

// How a message names M, K1 or K2 with VALUE: as the option the user gave
// (--k2 4), as the batch column (K2 4), or as the default they did not set.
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
    return upper_name + " " + std::to_string(value) + " (the default: no " + (batch ? upper_name + " column, no " : "") +
           "--" + name + ")";
}

// The reason the call cannot be made, if any, after PREFIX: no components,
// or what the host-side rule (quarrix_index_rule.h) refuses, the value
// named as the user gave it.
std::optional<std::string> index_problem(const Evaluation& e, bool convolution, const std::string& prefix,
                                         bool batch) {
    if (e.n == 0) {
        return prefix.empty() ? "no components in the input" : prefix + "no components";
    }
    if (e.n > max_components) {
        return prefix + "too many components (at most " + std::to_string(max_components) + ")";
    }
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
            return prefix + named_value("k2", e.k2, e.k2_from, batch) + components_given;
    }
    return prefix + "too many components (at most " + std::to_string(max_components) + ")";
}

struct Routine {
    bool convolution;
    void (*address)(void);

    // RES, or nullopt when the library left it unwritten.
    std::optional<double> operator()(const Evaluation& e) const {
        const std::uint64_t unwritten_bits = 0x7ff4dead0000beefu;  // a signalling NaN: no call writes it
        double res;
        std::memcpy(&res, &unwritten_bits, sizeof res);
        if (convolution) {
            reinterpret_cast<DLL_ROUT_FN>(address)(&e.n, e.a.data(), e.b.data(), e.c.data(), &e.w, &e.x, &e.m,
                                                   &e.k1, &e.k2, &res);
        } else {
            reinterpret_cast<DLL_ROUT12_FN>(address)(&e.n, e.a.data(), e.b.data(), e.c.data(), &e.x, nullptr, &res);
        }
        std::uint64_t bits;
        std::memcpy(&bits, &res, sizeof bits);
        return bits == unwritten_bits ? std::nullopt : std::optional<double>(res);
    }
};

// RES as printed: 17 significant digits, or the bit pattern; a NaN or an
// infinity in words, the same on every platform.
std::string formatted(double value, bool hex) {
    char text[64];
    if (hex) {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        std::snprintf(text, sizeof text, "0x%016" PRIx64, bits);
    } else if (std::isnan(value)) {
        std::snprintf(text, sizeof text, "nan");
    } else if (std::isinf(value)) {
        std::snprintf(text, sizeof text, value > 0 ? "inf" : "-inf");
    } else {
        std::snprintf(text, sizeof text, "%.17g", value);
    }
    return text;
}

#if defined(QUARRIX_HAVE_REFERENCE)
quarrix::reference::call reference_call(const Evaluation& e, bool convolution) {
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

// The lines --error prints after RES.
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

// The --error columns of a batch record.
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
#endif

void finish_output() {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        fail(std::string("cannot write the output: ") + std::strerror(errno));
    }
}

// ------------------------------------------------------ one evaluation

bool names_the_component_columns(const csv_record& record) {
    return record.fields.size() == 3 && upper(record.fields[0]) == "A" && upper(record.fields[1]) == "B" &&
           upper(record.fields[2]) == "C";
}

// The components of the document, one record each, into E.
void read_components(const csv_document& document, const options& o, Evaluation& e) {
    static const char* const column_names[3] = {"A", "B", "C"};
    csv_record record;
    std::size_t first = 0;
    if (document.record_count() > 0) {
        document.record(0, record);
        const bool header =
            o.header.value_or(!any_field_is_number(record, o) && names_the_component_columns(record));
        first = header ? 1 : 0;
    }
    e.n = 0;
    for (std::size_t r = first; r < document.record_count(); ++r) {
        document.record(r, record);
        if (record.fields.size() != 3) {
            fail("line " + std::to_string(record.line) + ": expected 3 fields A,B,C, found " +
                 std::to_string(record.fields.size()) + comment_hint(record));
        }
        double values[3];
        for (std::size_t f = 0; f < 3; ++f) {
            if (auto reason = quarrix::cli::parse_real(record.fields[f], syntax_of(o), values[f])) {
                fail(field_reference(record, f, column_names[f]) + ": " + *reason + (f == 0 ? comment_hint(record) : ""));
            }
        }
        if (e.n == max_components) {
            fail("line " + std::to_string(record.line) + ": too many components (at most " +
                 std::to_string(max_components) + ")");
        }
        e.a[e.n] = values[0];
        e.b[e.n] = values[1];
        e.c[e.n] = values[2];
        ++e.n;
    }
}

void evaluate_once(const options& o, const csv_document& document, void (*address)(void)) {
    Evaluation e;
    read_components(document, o, e);
    e.x = *o.x;
    e.w = o.w.value_or(1.0);
    e.m = o.m.value_or(0);
    e.k1 = o.k1.value_or(1);
    e.k2 = o.k2.value_or(2);
    e.m_from = o.m ? origin::option : origin::fallback;
    e.k1_from = o.k1 ? origin::option : origin::fallback;
    e.k2_from = o.k2 ? origin::option : origin::fallback;
    if (auto problem = index_problem(e, o.convolution, "", false)) {
        fail(*problem);
    }
    const Routine routine{o.convolution, address};
    const std::optional<double> res = routine(e);
    if (!res) {
        fail("the library did not write RES (an index error, reported above)");
    }
#if defined(QUARRIX_HAVE_REFERENCE)
    if (o.reference) {
        std::printf("%s\n",
                    formatted(quarrix::reference::mathematics_value(reference_call(e, o.convolution)), o.hex).c_str());
        finish_output();
        return;
    }
#endif
    std::printf("%s\n", formatted(*res, o.hex).c_str());
#if defined(QUARRIX_HAVE_REFERENCE)
    if (o.error) {
        std::fputs(accuracy_report(quarrix::reference::assess(reference_call(e, o.convolution), *res)).c_str(), stdout);
    }
#endif
    finish_output();
}

// ------------------------------------------------------ batch

// Where each value of a batch record stands: -1 when the column is absent.
struct BatchColumns {
    int x = -1, w = -1, m = -1, k1 = -1, k2 = -1;
    int component[max_components][3];
    int component_count = 0;  // components 1..component_count have all three columns
    std::vector<bool> known;  // which fields name a column
};

BatchColumns columns_of(const csv_record& header, const options& o) {
    BatchColumns columns;
    for (auto& triple : columns.component) {
        triple[0] = triple[1] = triple[2] = -1;
    }
    columns.known.assign(header.fields.size(), true);
    for (std::size_t f = 0; f < header.fields.size(); ++f) {
        const std::string name = upper(header.fields[f]);
        const auto where = field_reference(header, f, "");
        int* slot = nullptr;
        if (name == "X") {
            slot = &columns.x;
        } else if (o.convolution && name == "W") {
            slot = &columns.w;
        } else if (o.convolution && name == "M") {
            slot = &columns.m;
        } else if (o.convolution && name == "K1") {
            slot = &columns.k1;
        } else if (o.convolution && name == "K2") {
            slot = &columns.k2;
        } else if (name.size() >= 2 && (name[0] == 'A' || name[0] == 'B' || name[0] == 'C') &&
                   name.find_first_not_of("0123456789", 1) == std::string::npos && name[1] != '0') {
            const int index = name.size() <= 4 ? std::atoi(name.c_str() + 1) : 0;
            if (index < 1 || index > max_components) {
                fail(where + ": column " + printable(header.fields[f]) + " names a component outside 1.." +
                     std::to_string(max_components));
            }
            slot = &columns.component[index - 1][name[0] - 'A'];
        } else if (name.empty()) {
            columns.known[f] = false;  // a trailing cell of the used range
            continue;
        } else {
            fail(where + ": '" + printable(header.fields[f]) + "' is not a column of " +
                 (o.convolution ? "DLL_ROUT (X, W, M, K1, K2, A1, B1, C1, ...)" : "DLL_ROUT12 (X, A1, B1, C1, ...)"));
        }
        if (*slot != -1) {
            fail(where + ": column " + printable(header.fields[f]) + " appears twice");
        }
        *slot = static_cast<int>(f);
    }
    for (const auto& [column, given, name] : {std::tuple{columns.x, o.x.has_value(), "X"},
                                              std::tuple{columns.w, o.w.has_value(), "W"},
                                              std::tuple{columns.m, o.m.has_value(), "M"},
                                              std::tuple{columns.k1, o.k1.has_value(), "K1"},
                                              std::tuple{columns.k2, o.k2.has_value(), "K2"}}) {
        if (column != -1 && given) {
            std::string option = std::string("--") + name;
            std::transform(option.begin(), option.end(), option.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            usage_error(std::string("the column ") + name + " (" + field_reference(header, column, "") +
                        ") and the option " + option + " both give " + name + "; give one of them");
        }
    }
    if (columns.x == -1 && !o.x) {
        fail("line " + std::to_string(header.line) + ": no column X, and no --x");
    }
    while (columns.component_count < max_components) {
        const int* triple = columns.component[columns.component_count];
        const int present = (triple[0] != -1) + (triple[1] != -1) + (triple[2] != -1);
        if (present == 0) {
            break;
        }
        if (present != 3) {
            fail("line " + std::to_string(header.line) + ": component " + std::to_string(columns.component_count + 1) +
                 " needs all three columns A, B and C");
        }
        ++columns.component_count;
    }
    for (int i = columns.component_count; i < max_components; ++i) {
        for (int v = 0; v < 3; ++v) {
            if (columns.component[i][v] != -1) {
                fail("line " + std::to_string(header.line) + ": the columns of component " + std::to_string(i + 1) +
                     " follow a component with none");
            }
        }
    }
    if (columns.component_count == 0) {
        fail("line " + std::to_string(header.line) + ": no component columns (A1, B1, C1, ...)");
    }
    return columns;
}

// The evaluation of one batch record, or the reason it cannot be made.
std::optional<std::string> evaluation_of(const csv_record& record, const BatchColumns& columns, const options& o,
                                         Evaluation& e) {
    auto cell = [&](int column) -> const std::string& {
        static const std::string empty;
        return column >= 0 && static_cast<std::size_t>(column) < record.fields.size() ? record.fields[column] : empty;
    };
    for (std::size_t f = record.fields.size(); f-- > 0;) {
        const bool known = f < columns.known.size() && columns.known[f];
        if (!known && !record.fields[f].empty()) {
            return field_reference(record, f, "") + ": a value in a column without a name" +
                   (f == 0 ? comment_hint(record) : "");
        }
    }
    e.line = record.line;
    auto real = [&](int column, const std::optional<double>& option, const char* name,
                    double& out) -> std::optional<std::string> {
        if (column == -1) {
            out = option.value_or(1.0);
            return std::nullopt;
        }
        if (auto reason = quarrix::cli::parse_real(cell(column), syntax_of(o), out)) {
            return field_reference(record, column, name) + ": " + *reason + (column == 0 ? comment_hint(record) : "");
        }
        return std::nullopt;
    };
    auto integer = [&](int column, const std::optional<std::int32_t>& option, std::int32_t standard, const char* name,
                       std::int32_t& out, origin& from) -> std::optional<std::string> {
        if (column == -1) {
            out = option.value_or(standard);
            from = option ? origin::option : origin::fallback;
            return std::nullopt;
        }
        int parsed = 0;
        if (auto reason = quarrix::cli::parse_integer(cell(column), parsed)) {
            return field_reference(record, column, name) + ": " + *reason + (column == 0 ? comment_hint(record) : "");
        }
        out = parsed;
        from = origin::column;
        return std::nullopt;
    };
    if (auto p = real(columns.x, o.x, "X", e.x)) return p;
    if (auto p = real(columns.w, o.w, "W", e.w)) return p;
    if (auto p = integer(columns.m, o.m, 0, "M", e.m, e.m_from)) return p;
    if (auto p = integer(columns.k1, o.k1, 1, "K1", e.k1, e.k1_from)) return p;
    if (auto p = integer(columns.k2, o.k2, 2, "K2", e.k2, e.k2_from)) return p;
    static const char* const value_names[3] = {"A", "B", "C"};
    e.n = 0;
    bool ended = false;
    for (int i = 0; i < columns.component_count; ++i) {
        const int* triple = columns.component[i];
        const int filled = !cell(triple[0]).empty() + !cell(triple[1]).empty() + !cell(triple[2]).empty();
        if (filled == 0) {
            ended = true;
            continue;
        }
        const std::string component = std::to_string(i + 1);
        if (ended) {
            return "line " + std::to_string(record.line) + ": component " + component + " follows an empty component";
        }
        double* targets[3] = {&e.a[i], &e.b[i], &e.c[i]};
        for (int v = 0; v < 3; ++v) {
            const std::string column = value_names[v] + component;
            if (cell(triple[v]).empty()) {
                return field_reference(record, triple[v], column) + ": empty, but component " + component +
                       " has other values";
            }
            if (auto reason = quarrix::cli::parse_real(cell(triple[v]), syntax_of(o), *targets[v])) {
                return field_reference(record, triple[v], column) + ": " + *reason +
                       (triple[v] == 0 ? comment_hint(record) : "");
            }
        }
        e.n = i + 1;
    }
    return index_problem(e, o.convolution, "line " + std::to_string(record.line) + ": ", true);
}

// The records of a batch are evaluated a chunk at a time, so that the
// results held at once are bounded whatever the number of records.
constexpr std::size_t chunk_records = 1u << 16;

// One chunk's outcomes, reused from chunk to chunk.
struct ChunkResults {
    std::vector<int> lines;
    std::vector<std::optional<std::string>> problems;
    std::vector<std::optional<double>> results;
    std::vector<std::string> accuracies;  // with --error only

    void reset(std::size_t count, bool with_accuracy) {
        lines.assign(count, 0);
        problems.assign(count, std::nullopt);
        results.assign(count, std::nullopt);
        accuracies.assign(with_accuracy ? count : 0, std::string());
    }
};

// Evaluates records BEGIN.. of DOCUMENT into RESULTS on each thread that
// runs it; each thread has a record and an evaluation of its own.
struct ChunkWork {
    const csv_document& document;
    const BatchColumns& columns;
    const options& o;
    const Routine& routine;
    std::size_t begin;
    ChunkResults& results;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> out_of_memory{false};

    // A thread that runs out of memory stops them all (the chunk would be
    // incomplete): the run ends with a message, never with an abort.
    void operator()() {
        try {
            csv_record record;
            Evaluation evaluation;  // the host's arrays of this thread's calls
            for (std::size_t r; (r = next.fetch_add(1)) < results.lines.size() && !out_of_memory.load();) {
                evaluate(r, record, evaluation);
            }
        } catch (const std::bad_alloc&) {
            out_of_memory.store(true);
        }
    }

    void evaluate(std::size_t r, csv_record& record, Evaluation& evaluation) {
        document.record(begin + r, record);
        results.lines[r] = record.line;
        results.problems[r] = evaluation_of(record, columns, o, evaluation);
        if (results.problems[r]) {
            return;
        }
        results.results[r] = routine(evaluation);
        if (!results.results[r]) {
            results.problems[r] = "line " + std::to_string(record.line) + ": the library did not write RES";
        }
#if defined(QUARRIX_HAVE_REFERENCE)
        else if (o.error) {
            results.accuracies[r] =
                accuracy_columns(quarrix::reference::assess(reference_call(evaluation, o.convolution), *results.results[r]));
        } else if (o.reference) {
            results.results[r] = quarrix::reference::mathematics_value(reference_call(evaluation, o.convolution));
        }
#endif
    }
};

// Prints a chunk's rows in input order, its problems on standard error;
// returns how many records were not evaluated.
std::size_t print_chunk(const ChunkResults& results, const options& o) {
    std::size_t failed = 0;
    for (std::size_t r = 0; r < results.lines.size(); ++r) {
        if (results.problems[r]) {
            ++failed;
            std::fflush(stdout);
            std::fprintf(stderr, "quarrix-eval: %s\n", results.problems[r]->c_str());
            std::printf("%d,%s\n", results.lines[r], o.error ? ",,,,," : "");
            continue;
        }
        std::printf("%d,%s", results.lines[r], formatted(*results.results[r], o.hex).c_str());
        if (o.error) {
            std::printf(",%s", results.accuracies[r].c_str());
        }
        std::printf("\n");
    }
    return failed;
}

void evaluate_batch(const options& o, const csv_document& document, void (*address)(void)) {
    if (document.record_count() == 0) {
        fail("no records in the input (--batch needs a first record naming the columns)");
    }
    csv_record header;
    document.record(0, header);
    const BatchColumns columns = columns_of(header, o);
    const std::size_t count = document.record_count() - 1;
    const Routine routine{o.convolution, address};
    const unsigned usable = quarrix::cli::usable_processors();
    std::printf(o.error       ? "line,RES,mathematics,correct_digits,approximation_digits,rounding_digits,note\n"
                : o.reference ? "line,mathematics\n"
                              : "line,RES\n");
    ChunkResults results;
    std::size_t failed = 0;
    for (std::size_t begin = 0; begin < count; begin += chunk_records) {
        const std::size_t size = std::min(chunk_records, count - begin);
        results.reset(size, o.error);
        ChunkWork work{document, columns, o, routine, begin + 1, results};
        const unsigned threads = static_cast<unsigned>(
            std::min<std::size_t>({o.threads != 0 ? o.threads : usable, usable, size}));
        quarrix::cli::run_on_threads(threads, work);
        if (work.out_of_memory.load()) {
            throw std::bad_alloc();
        }
        failed += print_chunk(results, o);
    }
    finish_output();
    if (failed != 0) {
        fail(std::to_string(failed) + " of " + std::to_string(count) + " records not evaluated");
    }
}

// A QUARRIX_ISA value the libraries do not know, which they ignore.
void warn_about_unknown_isa() {
    const auto value = quarrix::cli::environment_value("QUARRIX_ISA");
    if (value && quarrix::cpu_features_named(value->c_str()) < 0) {
        std::fprintf(stderr,
                     "quarrix-eval: warning: QUARRIX_ISA=%s is none of sse2, avx2, avx2+fma; the libraries ignore it "
                     "and use %s\n",
                     printable(*value).c_str(), quarrix::cpu_features_name(quarrix::active_cpu_features()));
    }
}

int run(const std::vector<std::string>& arguments) {
    warn_about_unknown_isa();
    const options o = quarrix::cli::parse_options(arguments);
#if defined(_WIN32)
    // Bytes as they are: no CR LF translation, and no end of the input at a
    // Ctrl-Z, which text mode would read as one.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::FILE* in = stdin;
    if (o.input != "-") {
        if (quarrix::cli::kind_of(o.input) == quarrix::cli::path_kind::directory) {
            fail("cannot read " + printable(o.input) + ": is a directory");
        }
        std::string reason;
        in = quarrix::cli::open_for_reading(o.input, reason);
        if (in == nullptr) {
            fail("cannot open " + printable(o.input) + ": " + reason);
        }
    }
    const csv_document document = csv_document::from_file(in, {o.delimiter, o.decimal_comma});
    if (in != stdin) {
        std::fclose(in);
    }
    if (const auto& error = document.error()) {
        fail((error->line > 0 ? "line " + std::to_string(error->line) + ": " : std::string()) + error->message);
    }
    if (!o.batch && document.record_count() == 0) {
        fail("no components in the input");
    }
    void* library = load_library(o);
    const char* name = o.convolution ? "DLL_ROUT" : "DLL_ROUT12";
    void (*address)(void) = quarrix::cli::find_routine(library, name);
    if (address == nullptr) {
        fail(std::string("the library exports no ") + name);
    }
    if (o.batch) {
        evaluate_batch(o, document, address);
    } else {
        evaluate_once(o, document, address);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return run(quarrix::cli::utf8_arguments(argc, argv));
    } catch (const std::bad_alloc&) {
        fail("out of memory (the input is held once as text; a smaller input or more memory may do)");
    }
}
