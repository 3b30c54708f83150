// quarrix-eval's command line: its options, their checks and the usage
// text.  A usage error ends the program with status 2.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::cli {

inline constexpr int exit_data = 1;
inline constexpr int exit_usage = 2;

// Threads never exceed this, whatever --threads asks (and never the
// processors this process may use).
inline constexpr int max_threads = 1024;

struct options {
    bool convolution = true;
    bool batch = false;
    std::string library;  // as given, "" for the default search
    std::string input = "-";
    std::optional<double> x;
    std::optional<double> w;
    std::optional<std::int32_t> m, k1, k2;
    unsigned threads = 0;  // 0: the processors this process may use
    std::optional<bool> header;
    char delimiter = 0;
    bool decimal_comma = false;
    bool allow_nonfinite = false;
    bool hex = false;
    bool error = false;
    bool split = false;      // --error also splits RES's error (the steps in 100 digits)
    bool reference = false;
    bool mathematics = false;  // --math: the evaluator's value and bound instead of RES
    bool quiet = false;        // --quiet: no progress line
    bool gradient = false;     // --gradient (with --math): its partial derivatives too
};

// ARGUMENTS as the program received them (ARGUMENTS[0] its name).
options parse_options(const std::vector<std::string>& arguments);

// Prints MESSAGE after "quarrix-eval: " on standard error and exits.
[[noreturn]] void fail(const std::string& message, int status = exit_data);
[[noreturn]] void usage_error(const std::string& message);

}  // namespace quarrix::cli
