// quarrix-eval: evaluates DLL_ROUT or DLL_ROUT12 on components read from a
// CSV file or standard input, through a library loaded at run time by file
// name, as a host program loads it.
//
// Every input is checked before the library is called: a bad line, field
// or index gives a message naming it and exit status 1, and nothing is
// printed on standard output.
#include <cerrno>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "quarrix/quarrix_limits.h"
#include "quarrix/quarrix_loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"

#if defined(QUARRIX_HAVE_TWIN)
#include "quarrix/core/twin.hpp"
#endif

namespace {

constexpr int max_components = QUARRIX_MAX_COMPONENTS;
constexpr int max_order = QUARRIX_MAX_ORDER;

const char* const USAGE = R"(usage: quarrix-eval [options] [FILE]

Evaluates DLL_ROUT (Quarrix1_3) or DLL_ROUT12 (Quarrix1_2) for the
components in FILE, or on standard input when FILE is absent or "-".

Each line holds one component as A,B,C.  A first line of names (such as
"A,B,C") is skipped, "#" starts a comment, blank lines are ignored.  At most
101 components.

options:
  --routine rout|rout12  DLL_ROUT (default) or DLL_ROUT12
  --library FILE         the library to load (default: Quarrix1_3 or
                         Quarrix1_2 beside this program, in ../lib, or in
                         $QUARRIX_LIBRARY_DIR)
  --x X                  the common scalar X (default 1)
  --w W                  the weight W of DLL_ROUT (default 1)
  --m M                  the highest order M of DLL_ROUT, -1..20 (default 0)
  --k1 K1, --k2 K2       DLL_ROUT's two components, 1..N (default 1 and 2)
  --hex                  print RES as its bit pattern instead of 17 digits
  --error                also evaluate the same steps in binary128 and print
                         that value, the relative difference and the number
                         of correct significant digits of RES
  --help                 this text

example:
  printf 'A,B,C\n1.0,1.0,1.0\n25.0,1.0,1.0\n0.5,0.8,2.0\n' |
      quarrix-eval --m 8 --k1 1 --k2 3 --w 1.5 --x 2
)";

struct Options {
    bool convolution = true;
    std::string library;
    std::string input = "-";
    double x = 1.0;
    double w = 1.0;
    std::int32_t m = 0;
    std::int32_t k1 = 1;
    std::int32_t k2 = 2;
    bool hex = false;
    bool error = false;
};

struct Components {
    std::vector<double> a, b, c;
};

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "quarrix-eval: %s\n", message.c_str());
    std::exit(1);
}

bool parse_real(const std::string& text, double& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

bool parse_integer(const std::string& text, std::int32_t& value) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE || parsed < INT32_MIN || parsed > INT32_MAX) {
        return false;
    }
    value = static_cast<std::int32_t>(parsed);
    return true;
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return "";
    }
    const std::size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

Options parse_options(int argc, char** argv) {
    Options options;
    bool have_input = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                fail("option " + arg + " needs a value");
            }
            return argv[++i];
        };
        auto real = [&](double& out) {
            const std::string text = value();
            if (!parse_real(text, out)) {
                fail("option " + arg + ": '" + text + "' is not a number");
            }
        };
        auto integer = [&](std::int32_t& out) {
            const std::string text = value();
            if (!parse_integer(text, out)) {
                fail("option " + arg + ": '" + text + "' is not an integer");
            }
        };
        if (arg == "--help" || arg == "-h") {
            std::fputs(USAGE, stdout);
            std::exit(0);
        } else if (arg == "--routine") {
            const std::string routine = value();
            if (routine != "rout" && routine != "rout12") {
                fail("option --routine: '" + routine + "' is neither rout nor rout12");
            }
            options.convolution = routine == "rout";
        } else if (arg == "--library") {
            options.library = value();
        } else if (arg == "--x") {
            real(options.x);
        } else if (arg == "--w") {
            real(options.w);
        } else if (arg == "--m") {
            integer(options.m);
        } else if (arg == "--k1") {
            integer(options.k1);
        } else if (arg == "--k2") {
            integer(options.k2);
        } else if (arg == "--hex") {
            options.hex = true;
        } else if (arg == "--error") {
#if defined(QUARRIX_HAVE_TWIN)
            options.error = true;
#else
            fail("--error needs the binary128 twin, which this build does not have");
#endif
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            fail("unknown option " + arg + " (see --help)");
        } else if (have_input) {
            fail("more than one input file given");
        } else {
            options.input = arg;
            have_input = true;
        }
    }
    return options;
}

// Splits a CSV line at commas; quotes are not part of this format.
std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = line.find(',', start);
        fields.push_back(trimmed(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
        if (comma == std::string::npos) {
            return fields;
        }
        start = comma + 1;
    }
}

Components read_components(std::FILE* in) {
    static const char* const field_names[3] = {"A", "B", "C"};
    Components components;
    std::string line;
    int line_number = 0;
    bool first_content_line = true;
    for (int ch = 0; ch != EOF;) {
        line.clear();
        while ((ch = std::fgetc(in)) != EOF && ch != '\n') {
            line.push_back(static_cast<char>(ch));
        }
        if (ch == EOF && line.empty()) {
            break;
        }
        ++line_number;
        const std::size_t hash = line.find('#');
        const std::string content = trimmed(hash == std::string::npos ? line : line.substr(0, hash));
        if (content.empty()) {
            continue;
        }
        const std::vector<std::string> fields = fields_of(content);
        const std::string where = "line " + std::to_string(line_number);
        double values[3];
        bool all_numbers = fields.size() == 3;
        for (std::size_t f = 0; f < fields.size() && f < 3; ++f) {
            all_numbers = parse_real(fields[f], values[f]) && all_numbers;
        }
        if (first_content_line && !all_numbers) {
            // A header: every field a name, none a number.
            bool any_number = false;
            for (const std::string& field : fields) {
                double ignored;
                any_number = any_number || parse_real(field, ignored);
            }
            first_content_line = false;
            if (!any_number) {
                continue;
            }
        }
        first_content_line = false;
        if (fields.size() != 3) {
            fail(where + ": expected 3 fields A,B,C, found " + std::to_string(fields.size()));
        }
        for (int f = 0; f < 3; ++f) {
            if (!parse_real(fields[f], values[f])) {
                fail(where + ", field " + std::to_string(f + 1) + " (" + field_names[f] + "): '" + fields[f] +
                     "' is not a number");
            }
        }
        if (components.a.size() == max_components) {
            fail(where + ": too many components (at most " + std::to_string(max_components) + ")");
        }
        components.a.push_back(values[0]);
        components.b.push_back(values[1]);
        components.c.push_back(values[2]);
    }
    if (std::ferror(in)) {
        fail("cannot read the input");
    }
    return components;
}

void check_indexes(const Options& options, std::int32_t n) {
    if (n == 0) {
        fail("no components in the input");
    }
    if (!options.convolution) {
        return;
    }
    if (options.m < -1 || options.m > max_order) {
        fail("--m " + std::to_string(options.m) + " is outside -1.." + std::to_string(max_order));
    }
    if (options.m < 0) {
        return;  // no series: K1 and K2 are not used
    }
    for (const auto& [name, k] : {std::pair{"--k1", options.k1}, std::pair{"--k2", options.k2}}) {
        if (k < 1 || k > n) {
            fail(std::string(name) + " " + std::to_string(k) + " is outside 1.." + std::to_string(n) +
                 " (the components given)");
        }
    }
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

using DllRout12Fn = DLL_ROUT12_FN;
using DllRoutFn = DLL_ROUT_FN;

#if defined(QUARRIX_HAVE_TWIN)
// The binary128 value of the same steps, the relative difference of RES
// from it, and the digits of RES that agree with it.
void report_error(const Options& options, std::int32_t n, const std::vector<double>& a,
                  const std::vector<double>& b, const std::vector<double>& c, double res) {
    const quarrix::Wide wide = options.convolution
                                   ? quarrix::twin::dll_rout(n, a.data(), b.data(), c.data(), options.w, options.x,
                                                             options.m, options.k1, options.k2)
                                   : quarrix::twin::dll_rout12(n, a.data(), b.data(), c.data(), options.x);
    char text[64];
    quadmath_snprintf(text, sizeof text, "%.34Qg", wide);
    const quarrix::Wide difference = res - wide;
    const double relative = wide == 0 ? static_cast<double>(difference)
                                      : static_cast<double>(fabsq(difference / wide));
    std::printf("binary128: %s\n", text);
    std::printf("relative difference: %.3g\n", relative);
    std::printf("correct digits: %.1f\n", quarrix::twin::correct_digits(res, wide));
}
#endif

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse_options(argc, argv);
    std::FILE* in = options.input == "-" ? stdin : std::fopen(options.input.c_str(), "r");
    if (in == nullptr) {
        fail("cannot open " + options.input);
    }
    const Components components = read_components(in);
    if (in != stdin) {
        std::fclose(in);
    }
    const auto n = static_cast<std::int32_t>(components.a.size());
    check_indexes(options, n);

    // The host's arrays: 101 elements each, as the routines' declarations say.
    std::vector<double> a(max_components, 0.0), b(max_components, 0.0), c(max_components, 0.0);
    std::copy(components.a.begin(), components.a.end(), a.begin());
    std::copy(components.b.begin(), components.b.end(), b.begin());
    std::copy(components.c.begin(), components.c.end(), c.begin());

    void* library = load_library(options);
    const char* name = options.convolution ? "DLL_ROUT" : "DLL_ROUT12";
    void (*routine)(void) = quarrix_find_routine(library, name);
    if (routine == nullptr) {
        fail(std::string("the library exports no ") + name);
    }
    const double unwritten = -12345.5;
    double res = unwritten;
    if (options.convolution) {
        reinterpret_cast<DllRoutFn>(routine)(&n, a.data(), b.data(), c.data(), &options.w, &options.x, &options.m,
                                             &options.k1, &options.k2, &res);
    } else {
        reinterpret_cast<DllRout12Fn>(routine)(&n, a.data(), b.data(), c.data(), &options.x, nullptr, &res);
    }
    if (options.hex) {
        std::uint64_t bits;
        std::memcpy(&bits, &res, sizeof bits);
        std::printf("0x%016" PRIx64 "\n", bits);
    } else {
        std::printf("%.17g\n", res);
    }
#if defined(QUARRIX_HAVE_TWIN)
    if (options.error) {
        report_error(options, n, a, b, c, res);
    }
#endif
    return 0;
}
