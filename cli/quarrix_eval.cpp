// quarrix-eval: evaluates DLL_ROUT or DLL_ROUT12 through a library loaded at
// run time by file name, as a host program loads it, on components read
// from a spreadsheet's CSV export: one evaluation of the file's components,
// or (--batch) one evaluation per row.
//
// Every input is checked before the library is called: a bad record, field
// or index gives a message naming its line and field.  Exit status: 0 when
// every evaluation was made and printed, 1 for bad data, a failed
// evaluation or a failed write, 2 for a usage error.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <functional>
#include <thread>
#include <vector>

#include "csv_reader.hpp"
#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"
#include "quarrix/quarrix_limits.h"
#include "quarrix/quarrix_loader.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#if defined(QUARRIX_HAVE_REFERENCE)
#include "quarrix/core/reference.hpp"
#endif

namespace {

using quarrix::cli::csv_record;

constexpr int max_components = QUARRIX_MAX_COMPONENTS;
constexpr int max_order = QUARRIX_MAX_ORDER;

const char* const usage_text = R"(usage: quarrix-eval --x X [options] [FILE]
       quarrix-eval --batch [options] [FILE]

Evaluates DLL_ROUT (Quarrix1_3) or DLL_ROUT12 (Quarrix1_2) on a CSV file
(a spreadsheet's export), or on standard input when FILE is absent or "-".

One evaluation (the default): each record holds one component as A,B,C, at
most 101.  RES is printed with 17 significant digits.

Batch (--batch): one evaluation per record.  The first record names the
columns: X, and for DLL_ROUT W, M, K1, K2 (each optional when given as an
option), then the components A1,B1,C1,A2,B2,C2,... (up to A101,B101,C101).
A record's components are its leading complete triples; cells after them
may be empty, so records of different N share one sheet.  The output is
CSV: "line,RES", the line of each record in the input, in input order
(with --error also mathematics,correct_digits,approximation_digits,
rounding_digits,note).  A
record with bad data is named on standard error and gets an empty RES; the
other records are evaluated all the same.

CSV: fields separated by ',' ';' or a tab (--delimiter; when not given, a
tab if the first record has one, else ';' if it has one, else ','), quoted
fields with "" for a quote inside (RFC 4180), CR LF, LF or CR line ends, a
UTF-8 byte-order mark skipped.  A line whose first character is '#' is a
comment (but #N/A and the other spreadsheet error values are data, and
refused as numbers).  Records whose fields are all empty are skipped.
Numbers are read with '.' as the decimal point in every locale; nan and inf
are refused unless --allow-nonfinite.  At most 64 MiB of input, 64 KiB a
record.

options:
  --routine rout|rout12  DLL_ROUT (default) or DLL_ROUT12
  --x X                  the common scalar X (required, but in --batch with
                         an X column)
  --w W                  DLL_ROUT's factor W (default 1)
  --m M                  DLL_ROUT's highest order M, -1..20 (default 0)
  --k1 K1, --k2 K2       DLL_ROUT's two components, 1..N (default 1 and 2)
  --batch                one evaluation per record, as above
  --threads N            threads sharing the batch (default: every core)
  --header, --no-header  the first record is (is not) a row of names;
                         default: a first record none of whose fields is a
                         number and whose fields name the columns (A,B,C)
  --delimiter D          ',' ';' or 'tab'
  --allow-nonfinite      take nan, inf and -inf as numbers
  --hex                  print RES as its bit pattern instead of 17 digits
  --error                how many digits of RES are right: the value of the
                         mathematics RES approximates (exact Bessel
                         functions, 100 digits), the correct digits of RES
                         against it, and their split into the approximation
                         of the specified steps and the binary64 rounding;
                         says in words when RES is not meaningful (in
                         --batch as columns, see below)
  --reference            print the mathematics' value instead of RES
  --library FILE         the library to load (default: Quarrix1_3 or
                         Quarrix1_2 from $QUARRIX_LIBRARY_DIR, beside this
                         program, or in ../lib)
  --version              the version of quarrix-eval and of the routines
  --help                 this text
Options take their value as "--x 2" or "--x=2".  W, M, K1 and K2 apply to
DLL_ROUT only; given with --routine rout12 they are refused.

exit status: 0 success, 1 bad data, a failed evaluation or a failed write,
2 a usage error.

example:
  printf 'A,B,C\n1.0,1.0,1.0\n25.0,1.0,1.0\n0.5,0.8,2.0\n' |
      quarrix-eval --m 8 --k1 1 --k2 3 --w 1.5 --x 2
)";

constexpr int exit_data = 1;
constexpr int exit_usage = 2;

struct Options {
    bool convolution = true;
    bool batch = false;
    std::string library;
    std::string input = "-";
    std::optional<double> x;
    std::optional<double> w;
    std::optional<std::int32_t> m, k1, k2;
    unsigned threads = 0;
    std::optional<bool> header;
    char delimiter = 0;
    bool allow_nonfinite = false;
    bool hex = false;
    bool error = false;
    bool reference = false;
};

[[noreturn]] void fail(const std::string& message, int status = exit_data) {
    std::fprintf(stderr, "quarrix-eval: %s\n", message.c_str());
    std::exit(status);
}

[[noreturn]] void usage_error(const std::string& message) { fail(message + " (see --help)", exit_usage); }

Options parse_options(int argc, char** argv) {
    Options options;
    bool have_input = false;
    std::vector<std::string> dll_rout_only;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> attached;
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            attached = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        auto value = [&]() -> std::string {
            if (attached) {
                return *attached;
            }
            if (i + 1 >= argc) {
                usage_error("option " + arg + " needs a value");
            }
            return argv[++i];
        };
        auto flag = [&]() {
            if (attached) {
                usage_error("option " + arg + " takes no value");
            }
        };
        auto real = [&](std::optional<double>& out) {
            const std::string text = value();
            double parsed = 0.0;
            if (auto reason = quarrix::cli::parse_real(text, true, parsed)) {
                usage_error("option " + arg + ": " + *reason);
            }
            out = parsed;
        };
        auto integer = [&](std::optional<std::int32_t>& out) {
            const std::string text = value();
            int parsed = 0;
            if (auto reason = quarrix::cli::parse_integer(text, parsed)) {
                usage_error("option " + arg + ": " + *reason);
            }
            out = parsed;
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(usage_text, stdout);
            std::exit(std::fflush(stdout) == 0 ? 0 : exit_data);
        } else if (arg == "--version") {
            std::printf("quarrix-eval %s (DLL_ROUT of Quarrix1_3 %s, DLL_ROUT12 of Quarrix1_2 %s)\n",
                        QUARRIX1_3_VERSION, QUARRIX1_3_VERSION, QUARRIX1_2_VERSION);
            std::exit(std::fflush(stdout) == 0 ? 0 : exit_data);
        } else if (arg == "--routine") {
            const std::string routine = value();
            if (routine != "rout" && routine != "rout12") {
                usage_error("option --routine: '" + routine + "' is neither rout nor rout12");
            }
            options.convolution = routine == "rout";
        } else if (arg == "--library") {
            options.library = value();
        } else if (arg == "--x") {
            real(options.x);
        } else if (arg == "--w") {
            real(options.w);
            dll_rout_only.push_back(arg);
        } else if (arg == "--m") {
            integer(options.m);
            dll_rout_only.push_back(arg);
        } else if (arg == "--k1") {
            integer(options.k1);
            dll_rout_only.push_back(arg);
        } else if (arg == "--k2") {
            integer(options.k2);
            dll_rout_only.push_back(arg);
        } else if (arg == "--batch") {
            flag();
            options.batch = true;
        } else if (arg == "--threads") {
            std::optional<std::int32_t> threads;
            integer(threads);
            if (*threads < 1 || *threads > 1024) {
                usage_error("option --threads: " + std::to_string(*threads) + " is outside 1..1024");
            }
            options.threads = static_cast<unsigned>(*threads);
        } else if (arg == "--header" || arg == "--no-header") {
            flag();
            options.header = arg == "--header";
        } else if (arg == "--delimiter") {
            const std::string text = value();
            if (text == "," || text == ";") {
                options.delimiter = text[0];
            } else if (text == "tab" || text == "\t") {
                options.delimiter = '\t';
            } else {
                usage_error("option --delimiter: '" + text + "' is none of ',' ';' 'tab'");
            }
        } else if (arg == "--allow-nonfinite") {
            flag();
            options.allow_nonfinite = true;
        } else if (arg == "--hex") {
            flag();
            options.hex = true;
        } else if (arg == "--error" || arg == "--reference") {
            flag();
#if defined(QUARRIX_HAVE_REFERENCE)
            (arg == "--error" ? options.error : options.reference) = true;
#else
            fail(arg + " needs the reference (Boost.Math), which this build does not have", exit_usage);
#endif
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage_error("unknown option " + arg);
        } else if (have_input) {
            usage_error("more than one input file given");
        } else {
            options.input = arg;
            have_input = true;
        }
    }
    if (!options.convolution && !dll_rout_only.empty()) {
        usage_error("option " + dll_rout_only.front() + " applies to DLL_ROUT only, not to --routine rout12");
    }
    if (!options.batch && !options.x) {
        usage_error("--x is required: the common scalar X has no default");
    }
    if (options.batch && options.header == false) {
        usage_error("--batch needs the first record to name the columns; --no-header does not go with it");
    }
    if (!options.batch && options.threads != 0) {
        usage_error("--threads goes with --batch");
    }
    return options;
}

std::string field_reference(const csv_record& record, std::size_t field, const std::string& column) {
    return "line " + std::to_string(record.line) + ", field " + std::to_string(field + 1) +
           (column.empty() ? "" : " (" + column + ")");
}

std::string upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

bool any_field_is_number(const csv_record& record) {
    for (const std::string& field : record.fields) {
        double ignored = 0.0;
        if (!quarrix::cli::parse_real(field, true, ignored)) {
            return true;
        }
    }
    return false;
}

// ------------------------------------------------------ one evaluation

struct Components {
    std::vector<double> a, b, c;
};

bool names_the_component_columns(const csv_record& record) {
    return record.fields.size() == 3 && upper(record.fields[0]) == "A" && upper(record.fields[1]) == "B" &&
           upper(record.fields[2]) == "C";
}

Components components_of(const std::vector<csv_record>& records, const Options& options) {
    static const char* const column_names[3] = {"A", "B", "C"};
    Components components;
    std::size_t first = 0;
    if (!records.empty()) {
        const bool header = options.header.value_or(!any_field_is_number(records[0]) &&
                                                    names_the_component_columns(records[0]));
        first = header ? 1 : 0;
    }
    for (std::size_t r = first; r < records.size(); ++r) {
        const csv_record& record = records[r];
        if (record.fields.size() != 3) {
            fail("line " + std::to_string(record.line) + ": expected 3 fields A,B,C, found " +
                 std::to_string(record.fields.size()));
        }
        double values[3];
        for (std::size_t f = 0; f < 3; ++f) {
            if (auto reason = quarrix::cli::parse_real(record.fields[f], options.allow_nonfinite, values[f])) {
                fail(field_reference(record, f, column_names[f]) + ": " + *reason);
            }
        }
        if (components.a.size() == static_cast<std::size_t>(max_components)) {
            fail("line " + std::to_string(record.line) + ": too many components (at most " +
                 std::to_string(max_components) + ")");
        }
        components.a.push_back(values[0]);
        components.b.push_back(values[1]);
        components.c.push_back(values[2]);
    }
    return components;
}

// ------------------------------------------------------------ the library

#if defined(_WIN32)
const char* const library_files[2] = {"Quarrix1_2.dll", "Quarrix1_3.dll"};
#else
const char* const library_files[2] = {"libQuarrix1_2.so", "libQuarrix1_3.so"};
#endif

// The folder of this program's own executable file (not of argv[0], which
// is a bare name when the program was found on PATH), or "" if unknown.
std::string executable_directory() {
#if defined(_WIN32)
    wchar_t wide[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, wide, MAX_PATH);
    char path[4 * MAX_PATH];
    if (length == 0 || length == MAX_PATH ||
        WideCharToMultiByte(CP_ACP, 0, wide, -1, path, sizeof path, nullptr, nullptr) == 0) {
        return "";
    }
#else
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) {
        return "";
    }
    path[length] = '\0';
#endif
    const std::string text = path;
    const std::size_t slash = text.find_last_of("/\\");
    return slash == std::string::npos ? "" : text.substr(0, slash);
}

// The library: --library if given; else $QUARRIX_LIBRARY_DIR, then the
// executable's own folder (where the Windows kit puts the DLLs beside
// quarrix-eval.exe), then the system loader by file name, which on Linux
// searches the run path the build gives the program ($ORIGIN/../LIBDIR
// when installed, the library targets' folders in the build tree).  The
// working directory is never searched: a file of the same name there is
// not loaded.
void* load_library(const Options& options) {
    std::vector<std::string> candidates;
    if (!options.library.empty()) {
        candidates.push_back(options.library);
    } else {
        const std::string file = library_files[options.convolution ? 1 : 0];
        if (const char* dir = std::getenv("QUARRIX_LIBRARY_DIR")) {
            candidates.push_back(std::string(dir) + "/" + file);
        }
        if (const std::string here = executable_directory(); !here.empty()) {
            candidates.push_back(here + "/" + file);
        }
#if !defined(_WIN32)
        candidates.push_back(file);  // the run path and the system's search, no folder given
#endif
    }
    std::string tried;
    for (const std::string& path : candidates) {
#if !defined(_WIN32)
        // A bare name goes to the loader's search; one with a folder must exist.
        if (path.find('/') != std::string::npos && access(path.c_str(), F_OK) != 0) {
            tried += (tried.empty() ? "" : "; ") + path + ": no such file";
            continue;
        }
#endif
        if (void* library = quarrix_open_library(path.c_str())) {
            return library;
        }
        char reason[512];
        tried += (tried.empty() ? "" : "; ") + path + ": " + quarrix_loader_error(reason, sizeof reason);
    }
    fail("cannot load the library (tried " + tried + "); name it with --library");
}


// ------------------------------------------------------ an evaluation

// One call's arguments, in the host's arrays of 101 elements.
struct Evaluation {
    int line = 0;
    std::int32_t n = 0;
    std::vector<double> a = std::vector<double>(max_components, 0.0);
    std::vector<double> b = std::vector<double>(max_components, 0.0);
    std::vector<double> c = std::vector<double>(max_components, 0.0);
    double x = 1.0, w = 1.0;
    std::int32_t m = 0, k1 = 1, k2 = 2;
};

// The reason the call cannot be made, if any: no components, M outside
// -1..20, K1 or K2 outside the components given (M >= 0); after PREFIX,
// naming M, K1 and K2 as the options (--m) or as the batch columns (M).
std::optional<std::string> index_problem(const Evaluation& e, bool convolution, const std::string& prefix,
                                         bool as_options) {
    if (e.n == 0) {
        return prefix.empty() ? "no components in the input" : prefix + "no components";
    }
    if (!convolution || e.m == -1) {
        return std::nullopt;
    }
    const char* const m_name = as_options ? "--m" : "M";
    if (e.m < -1 || e.m > max_order) {
        return prefix + m_name + " " + std::to_string(e.m) + " is outside -1.." + std::to_string(max_order);
    }
    for (const auto& [name, k] : {std::pair{as_options ? "--k1" : "K1", e.k1}, std::pair{as_options ? "--k2" : "K2", e.k2}}) {
        if (k < 1 || k > e.n) {
            return prefix + name + " " + std::to_string(k) + " is outside 1.." + std::to_string(e.n) +
                   " (the components given)";
        }
    }
    return std::nullopt;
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

void evaluate_once(const Options& options, const std::vector<csv_record>& records, void (*address)(void)) {
    const Components components = components_of(records, options);
    Evaluation e;
    e.n = static_cast<std::int32_t>(components.a.size());
    std::copy(components.a.begin(), components.a.end(), e.a.begin());
    std::copy(components.b.begin(), components.b.end(), e.b.begin());
    std::copy(components.c.begin(), components.c.end(), e.c.begin());
    e.x = *options.x;
    e.w = options.w.value_or(1.0);
    e.m = options.m.value_or(0);
    e.k1 = options.k1.value_or(1);
    e.k2 = options.k2.value_or(2);
    if (auto problem = index_problem(e, options.convolution, "", true)) {
        fail(*problem);
    }
    const Routine routine{options.convolution, address};
    const std::optional<double> res = routine(e);
    if (!res) {
        fail("the library did not write RES (an index error, reported above)");
    }
#if defined(QUARRIX_HAVE_REFERENCE)
    if (options.reference) {
        std::printf("%s\n", formatted(quarrix::reference::mathematics_value(reference_call(e, options.convolution)),
                                      options.hex).c_str());
        finish_output();
        return;
    }
#endif
    std::printf("%s\n", formatted(*res, options.hex).c_str());
#if defined(QUARRIX_HAVE_REFERENCE)
    if (options.error) {
        std::fputs(accuracy_report(quarrix::reference::assess(reference_call(e, options.convolution), *res)).c_str(),
                   stdout);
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
};

BatchColumns columns_of(const csv_record& header, const Options& options) {
    BatchColumns columns;
    for (auto& triple : columns.component) {
        triple[0] = triple[1] = triple[2] = -1;
    }
    for (std::size_t f = 0; f < header.fields.size(); ++f) {
        const std::string name = upper(header.fields[f]);
        const auto where = field_reference(header, f, "");
        int* slot = nullptr;
        if (name == "X") {
            slot = &columns.x;
        } else if (options.convolution && name == "W") {
            slot = &columns.w;
        } else if (options.convolution && name == "M") {
            slot = &columns.m;
        } else if (options.convolution && name == "K1") {
            slot = &columns.k1;
        } else if (options.convolution && name == "K2") {
            slot = &columns.k2;
        } else if (name.size() >= 2 && (name[0] == 'A' || name[0] == 'B' || name[0] == 'C') &&
                   name.find_first_not_of("0123456789", 1) == std::string::npos && name[1] != '0') {
            const int index = name.size() <= 4 ? std::atoi(name.c_str() + 1) : 0;
            if (index < 1 || index > max_components) {
                fail(where + ": column " + header.fields[f] + " names a component outside 1..101");
            }
            slot = &columns.component[index - 1][name[0] - 'A'];
        } else {
            fail(where + ": '" + header.fields[f] + "' is not a column of " +
                 (options.convolution ? "DLL_ROUT (X, W, M, K1, K2, A1, B1, C1, ...)" : "DLL_ROUT12 (X, A1, B1, C1, ...)"));
        }
        if (*slot != -1) {
            fail(where + ": column " + header.fields[f] + " appears twice");
        }
        *slot = static_cast<int>(f);
    }
    if (columns.x == -1 && !options.x) {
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
std::optional<std::string> evaluation_of(const csv_record& record, const BatchColumns& columns,
                                         const Options& options, Evaluation& e) {
    auto cell = [&](int column) -> const std::string& {
        static const std::string empty;
        return column >= 0 && static_cast<std::size_t>(column) < record.fields.size() ? record.fields[column] : empty;
    };
    for (std::size_t f = record.fields.size(); f-- > 0;) {
        bool known = static_cast<int>(f) == columns.x || static_cast<int>(f) == columns.w ||
                     static_cast<int>(f) == columns.m || static_cast<int>(f) == columns.k1 ||
                     static_cast<int>(f) == columns.k2;
        for (int i = 0; i < columns.component_count && !known; ++i) {
            known = columns.component[i][0] == static_cast<int>(f) || columns.component[i][1] == static_cast<int>(f) ||
                    columns.component[i][2] == static_cast<int>(f);
        }
        if (!known && !record.fields[f].empty()) {
            return field_reference(record, f, "") + ": a value in a column without a name";
        }
    }
    e.line = record.line;
    auto real = [&](int column, const std::optional<double>& fallback, const char* name,
                    double& out) -> std::optional<std::string> {
        if (column == -1 || (cell(column).empty() && fallback)) {
            out = fallback.value_or(1.0);
            return std::nullopt;
        }
        if (auto reason = quarrix::cli::parse_real(cell(column), options.allow_nonfinite, out)) {
            return field_reference(record, column, name) + ": " + *reason;
        }
        return std::nullopt;
    };
    auto integer = [&](int column, const std::optional<std::int32_t>& fallback, std::int32_t standard,
                       const char* name, std::int32_t& out) -> std::optional<std::string> {
        if (column == -1 || (cell(column).empty() && fallback)) {
            out = fallback.value_or(standard);
            return std::nullopt;
        }
        int parsed = 0;
        if (auto reason = quarrix::cli::parse_integer(cell(column), parsed)) {
            return field_reference(record, column, name) + ": " + *reason;
        }
        out = parsed;
        return std::nullopt;
    };
    if (auto p = real(columns.x, options.x, "X", e.x)) return p;
    if (auto p = real(columns.w, options.w, "W", e.w)) return p;
    if (auto p = integer(columns.m, options.m, 0, "M", e.m)) return p;
    if (auto p = integer(columns.k1, options.k1, 1, "K1", e.k1)) return p;
    if (auto p = integer(columns.k2, options.k2, 2, "K2", e.k2)) return p;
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
            return "line " + std::to_string(record.line) + ": component " + component +
                   " follows an empty component";
        }
        double* targets[3] = {&e.a[i], &e.b[i], &e.c[i]};
        for (int v = 0; v < 3; ++v) {
            const std::string column = value_names[v] + component;
            if (cell(triple[v]).empty()) {
                return field_reference(record, triple[v], column) + ": empty, but component " + component +
                       " has other values";
            }
            if (auto reason = quarrix::cli::parse_real(cell(triple[v]), options.allow_nonfinite, *targets[v])) {
                return field_reference(record, triple[v], column) + ": " + *reason;
            }
        }
        e.n = i + 1;
    }
    return index_problem(e, options.convolution, "line " + std::to_string(record.line) + ": ", false);
}

// The processors this program may use.
unsigned processor_count() {
#if defined(_WIN32)
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return std::max<unsigned>(1, info.dwNumberOfProcessors);
#else
    return std::max(1u, std::thread::hardware_concurrency());
#endif
}

// Runs WORK on THREADS threads (this one among them) and waits for all.
// MinGW's win32 thread model has no std::thread, so Windows threads there.
#if defined(_WIN32)
template <class Work>
DWORD WINAPI start_work(LPVOID argument) {
    (*static_cast<Work*>(argument))();
    return 0;
}
#endif

template <class Work>
void run_on_threads(unsigned threads, Work& work) {
#if defined(_WIN32)
    std::vector<HANDLE> pool;
    for (unsigned t = 1; t < threads; ++t) {
        if (HANDLE thread = CreateThread(nullptr, 0, start_work<Work>, &work, 0, nullptr)) {
            pool.push_back(thread);
        }
    }
    work();
    for (HANDLE thread : pool) {
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
#else
    std::vector<std::thread> pool;
    for (unsigned t = 1; t < threads; ++t) {
        pool.emplace_back(std::ref(work));
    }
    work();
    for (std::thread& thread : pool) {
        thread.join();
    }
#endif
}

void evaluate_batch(const Options& options, const std::vector<csv_record>& records, void (*address)(void)) {
    if (records.empty()) {
        fail("no records in the input (--batch needs a first record naming the columns)");
    }
    const BatchColumns columns = columns_of(records[0], options);
    const std::size_t count = records.size() - 1;
    std::vector<std::optional<std::string>> problems(count);
    std::vector<std::optional<double>> results(count);
#if defined(QUARRIX_HAVE_REFERENCE)
    std::vector<std::string> accuracies(options.error ? count : 0);
#endif
    const Routine routine{options.convolution, address};
    std::atomic<std::size_t> next{0};
    auto work = [&]() {
        for (std::size_t r; (r = next.fetch_add(1)) < count;) {
            Evaluation evaluation;  // the host's arrays of this call only
            problems[r] = evaluation_of(records[r + 1], columns, options, evaluation);
            if (problems[r]) {
                continue;
            }
            results[r] = routine(evaluation);
            if (!results[r]) {
                problems[r] = "line " + std::to_string(records[r + 1].line) + ": the library did not write RES";
            }
#if defined(QUARRIX_HAVE_REFERENCE)
            else if (options.error) {
                accuracies[r] =
                    accuracy_columns(quarrix::reference::assess(reference_call(evaluation, options.convolution), *results[r]));
            } else if (options.reference) {
                results[r] = quarrix::reference::mathematics_value(reference_call(evaluation, options.convolution));
            }
#endif
        }
    };
    const unsigned threads = static_cast<unsigned>(
        std::min<std::size_t>(options.threads ? options.threads : processor_count(), std::max<std::size_t>(count, 1)));
    run_on_threads(threads, work);
    std::printf(options.error       ? "line,RES,mathematics,correct_digits,approximation_digits,rounding_digits,note\n"
                : options.reference ? "line,mathematics\n"
                                    : "line,RES\n");
    std::size_t failed = 0;
    for (std::size_t r = 0; r < count; ++r) {
        if (problems[r]) {
            ++failed;
            std::fprintf(stderr, "quarrix-eval: %s\n", problems[r]->c_str());
            std::printf("%d,%s\n", records[r + 1].line, options.error ? ",,,,," : "");
            continue;
        }
        std::printf("%d,%s", records[r + 1].line, formatted(*results[r], options.hex).c_str());
#if defined(QUARRIX_HAVE_REFERENCE)
        if (options.error) {
            std::printf(",%s", accuracies[r].c_str());
        }
#endif
        std::printf("\n");
    }
    finish_output();
    if (failed != 0) {
        fail(std::to_string(failed) + " of " + std::to_string(count) + " records not evaluated");
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
#if defined(_WIN32)
    // Bytes as they are: no CR LF translation, and no end of the input at a
    // Ctrl-Z, which text mode would read as one.
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    std::FILE* in = options.input == "-" ? stdin : std::fopen(options.input.c_str(), "rb");
    if (in == nullptr) {
        fail("cannot open " + options.input + ": " + std::strerror(errno));
    }
    const quarrix::cli::csv_content content = quarrix::cli::read_csv(in, options.delimiter);
    if (in != stdin) {
        std::fclose(in);
    }
    if (content.error) {
        fail((content.error->line > 0 ? "line " + std::to_string(content.error->line) + ": " : std::string()) +
             content.error->message);
    }
    if (!options.batch && content.records.empty()) {
        fail("no components in the input");
    }
    void* library = load_library(options);
    const char* name = options.convolution ? "DLL_ROUT" : "DLL_ROUT12";
    void (*address)(void) = quarrix_find_routine(library, name);
    if (address == nullptr) {
        fail(std::string("the library exports no ") + name);
    }
    if (options.batch) {
        evaluate_batch(options, content.records, address);
    } else {
        evaluate_once(options, content.records, address);
    }
    return 0;
}
