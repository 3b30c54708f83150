/*
 * Turns quarrix-eval's command line into one options value, or ends the program: with status 0
 * after printing the help or version text, or with a message on standard error. parse_options
 * first collects each option's text in a local map, then reads the values from it, and last checks
 * the combinations that can be judged before any input is read. Since fail and usage_error do not
 * return, code after a check may rely on what it tested. fail is also the exit that the library
 * search takes when nothing can be loaded.
 */
#include "options.hpp"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <map>

#include "csv_reader.hpp"
#include "evaluation.hpp"
#include "library_search.hpp"
#include "progress.hpp"
#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"
#include "core/variants/cpu_features.hpp"
#include "quarrix/quarrix_limits.h"

namespace quarrix::cli {

namespace {

// A raw string, so the backslash-n pairs in the printf example are printed as they stand. The
// marks between @ signs are filled in by usage(); a new mark needs an entry in the table there, or
// it is printed literally. The text must not hold a closing parenthesis directly followed by a
// double quote, which would end the literal.
const char* const usage_text = R"(usage: quarrix-eval --x X [options] [FILE]
       quarrix-eval --batch [options] [FILE]

Evaluates DLL_ROUT (Quarrix1_3) or DLL_ROUT12 (Quarrix1_2) on a CSV file
(a spreadsheet's export), or on standard input when FILE is absent or "-".

One evaluation (the default): each record holds one component as A,B,C, at
most @N@.  RES is printed with 17 significant digits.

Batch (--batch): one evaluation per record.  The first record names the
columns: X, and for DLL_ROUT W, M, K1, K2 (each either a column or an
option, not both), then the components A1,B1,C1,A2,B2,C2,... (up to
A@N@,B@N@,C@N@).  A record's components are its leading complete triples;
cells after them may be empty, so records of different N share one sheet.
The output is CSV: "line,RES", the line of each record in the input, in
input order (with --error also mathematics,correct_digits,
approximation_digits,rounding_digits,note).  A record with bad data is
named on standard error and gets an empty RES; the other records are
evaluated all the same.

Valid input: A > 0, C > 0, B != 0 and X > 0, all finite (W any finite
number); M in -1..@M@, K1 and K2 among the components given (1..N), and
M = -1 gives 0 whatever K1 and K2.  Other values are passed on as they
stand, as the routines define them: a negative A, C or X, X = 0 or B = 0
gives nan; A = 0 or C = 0 gives a zero coefficient (DLL_ROUT12, and
DLL_ROUT's product), but nan for a singled-out component K1 or K2.

CSV: fields separated by ',' ';' or a tab (--delimiter; when not given, a
tab if the first record has one, else ';' if it has one, else ','), quoted
fields with "" for a quote inside (RFC 4180), CR LF, LF or CR line ends, a
UTF-8 byte-order mark skipped, UTF-16 with its byte-order mark (Excel's
"Unicode Text") decoded.  A line starting with '#' is a comment only
before the first record that holds a number, and only if no other field
of it is a number; any later line is a record, and spreadsheet error values
(#N/A, #VALUE!, #FIELD!, Err:502, ...) are refused by line and field.
Records whose fields are all empty are skipped.  Numbers are read with '.'
as the decimal point in every locale (',' with --decimal-comma), or as C99
hexadecimal literals (0x1.8p+1, exact); nan and inf are refused unless
--allow-nonfinite.  One evaluation's input at most 64 MiB; a batch of any
size, read 8 MiB at a time: a file is checked whole before the first row,
a pipe is evaluated as it comes (a syntax error stops it there, the rows
before it printed, with status 1).  64 KiB a record.

options:
  --routine rout|rout12  DLL_ROUT (default) or DLL_ROUT12
  --x X                  the common scalar X (required, but in --batch with
                         an X column)
  --w W                  DLL_ROUT's factor W (default 1)
  --m M                  DLL_ROUT's highest order M, -1..@M@ (default 0)
  --k1 K1, --k2 K2       DLL_ROUT's two components, 1..N (default 1 and 2)
  --batch                one evaluation per record, as above
  --quiet                no progress line: a batch that runs longer than a
                         second shows one on standard error (rows done,
                         rate, time left) when that is a terminal
  --threads N            threads sharing the batch, 1..@T@; never more than
                         the processors this process may use (default: all
                         of them) nor than the records
  --header, --no-header  the first record is (is not) a row of names;
                         default: a first record none of whose fields is a
                         number and whose fields name the columns (A,B,C)
  --delimiter D          ',' ';' or 'tab'
  --decimal-comma        numbers have ',' as their decimal separator, in
                         fields and option values alike (0,5); fields are
                         then separated by ';' or a tab
  --allow-nonfinite      take nan, inf and -inf as numbers
  --hex                  print RES as its bit pattern instead of 17 digits
  --math                 print the mathematics RES stands for instead of
                         RES (exact Bessel functions; 17 digits, or its bits
                         with --hex) and on a second line "relative error
                         bound: B", never below its true error (rounded
                         up), and on a third "correctly rounded: yes" or
                         "correctly rounded: not proven" (in --batch:
                         line,value,bound,rounded,absolute_bound; rounded
                         yes or no); a value that is 0 within its bound
                         (the mathematics exactly 0) has no relative bound:
                         its absolute one is printed instead; no routine
                         library is loaded
  --gradient             with --math, also a line per partial derivative
                         of the mathematics: its name (dA1, dB1, dC1, ...,
                         dAN, dBN, dCN, dX, and dW for DLL_ROUT), its value
                         (17 digits, or its bits with --hex) and the bound
                         on its relative error, separated by commas (in
                         --batch: columns dA1,dA1_bound,... for the
                         components the header names, then dX, dW)
  --error                how many digits of RES are right: the value of the
                         mathematics RES approximates (as --math gives it),
                         the correct digits of RES against it and its
                         bound; says in words when RES is not meaningful:
                         the wrong sign, off by more than a factor of 2, or
                         less than 1 correct digit (in --batch as columns,
                         see below)
  --split                with --error, also split RES's error into the
                         approximation of the specified steps and the
                         binary64 rounding (both in 100 digits: 0.1 to 1 s
                         per evaluation at M = 20)
  --reference            print the mathematics' value in 100 digits' working
                         precision instead of RES (slow; --math is the fast
                         way)
  --library FILE         the library file to load (a bare name is a file in
                         the working directory); default: Quarrix1_3 or
                         Quarrix1_2 from $QUARRIX_LIBRARY_DIR, beside this
                         program, or in ../lib, never from the working
                         directory
  --version              the version of quarrix-eval and of the routines,
                         the instruction set they use and the library files
                         a run would load
  --help                 this text (the manual page is made from it)
Options take their value as "--x 2" or "--x=2"; each may be given once.
W, M, K1 and K2 apply to DLL_ROUT only; given with --routine rout12 they
are refused.  QUARRIX_ISA=sse2, avx2, avx2+fma or avx512 lowers the instruction
set the libraries use (never above the processor's; the bits are the same).

exit status: 0 success, 1 bad data, a failed evaluation or a failed write,
2 a usage error.  A batch stopped by SIGINT, SIGTERM or SIGHUP writes the
whole rows it has and ends with that signal's status.

example:
  printf 'A,B,C\n1.0,1.0,1.0\n25.0,1.0,1.0\n0.5,0.8,2.0\n' |
      quarrix-eval --m 8 --k1 1 --k2 3 --w 1.5 --x 2
)";

// The usage text with the limits of quarrix_limits.h and max_threads.
std::string usage() {
    std::string text = usage_text;
    // Each mark with the number that takes its place. The limits come from the same constants the
    // checks in parse_options use, so the help and the checks cannot disagree.
    const std::pair<const char*, int> limits[] = {
        {"@N@", QUARRIX_MAX_COMPONENTS}, {"@M@", QUARRIX_MAX_ORDER}, {"@T@", max_threads}};
    for (const auto& [mark, value] : limits) {
        // A mark may occur several times, as in "A@N@,B@N@,C@N@", which becomes "A101,B101,C101"
        // for a limit of 101. Searching from the start each time still ends, because the digits
        // put in never form a mark again.
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;) {
            text.replace(at, std::strlen(mark), std::to_string(value));
        }
    }
    return text;
}

// A text that cannot be written whole (a full disk, a closed pipe) is an
// error with its reason, as the evaluations' output is.
[[noreturn]] void print_and_exit(const std::string& text) {
    // The result of fputs is not looked at here; finish_output flushes and ends the program with
    // status 1 if the write failed. It has to run before exit(0), whose own flush could no longer
    // change the status.
    std::fputs(text.c_str(), stdout);
    finish_output();
    std::exit(0);
}

// Describes a run without loading a library: library_that_loads only looks for the files and
// returns a path or a phrase to print. It is called once for each routine, and --library has no
// influence on the answer.
std::string version_text() {
    const int active = active_cpu_features();
    const int supported = supported_cpu_features();
    // Null when the variable is unset. A std::string must not be built from a null pointer, hence
    // the conditional where the value is printed.
    const auto requested = std::getenv("QUARRIX_ISA");
    std::string text = std::string("quarrix-eval ") + QUARRIX1_3_VERSION + " (DLL_ROUT of Quarrix1_3 " +
                       QUARRIX1_3_VERSION + ", DLL_ROUT12 of Quarrix1_2 " + QUARRIX1_2_VERSION + ")\n";
    text += std::string("instruction set: ") + cpu_features_name(active);
    // The setting is mentioned only when the active instruction set differs from the processor's;
    // a request that changes nothing leaves the line short.
    if (active != supported) {
        text += std::string(" (QUARRIX_ISA=") + (requested ? requested : "") + "; the processor has " +
                cpu_features_name(supported) + ")";
    }
    // The files a run without --library loads.
    text += "\nlibrary for DLL_ROUT: " + library_that_loads(true) + "\nlibrary for DLL_ROUT12: " +
            library_that_loads(false);
    return text + "\n";
}

// The options that take a value, and those that are flags.
const char* const valued_options[] = {"--routine", "--library", "--x", "--w", "--m", "--k1", "--k2",
                                      "--threads", "--delimiter"};
// An option belongs in exactly one of the two tables, since the table decides whether the next
// argument is taken as its value. --help, -h and --version are in neither: parse_options acts on
// them before it looks here.
const char* const flag_options[] = {"--batch", "--header", "--no-header", "--decimal-comma", "--allow-nonfinite",
                                    "--hex", "--error", "--split", "--reference", "--math", "--gradient",
                                    "--quiet"};

// The array's length is deduced, so the tables can grow without a count to keep in step. Names are
// compared whole: "--thread" does not match "--threads".
template <std::size_t count>
bool listed(const std::string& name, const char* const (&list)[count]) {
    for (const char* entry : list) {
        if (name == entry) {
            return true;
        }
    }
    return false;
}

// A number option, read as a field of the input is: nan and the infinities
// only with --allow-nonfinite.
double real_option(const std::map<std::string, std::string>& given, const std::string& name, number_syntax syntax) {
    double value = 0.0;
    // The option must be in the map, since at() throws for a missing key; callers test for it
    // first. A reason means the text was refused, and usage_error then ends the program, so value
    // is returned only after a successful read.
    if (auto reason = parse_real(given.at(name), syntax, value)) {
        usage_error("option " + name + ": " + *reason);
    }
    return value;
}

// Checks only that the text is a 32-bit integer; ranges are the caller's business. "--threads 0"
// gets through here and is refused in parse_options. As with real_option, the name must be in the
// map.
std::int32_t integer_option(const std::map<std::string, std::string>& given, const std::string& name) {
    int value = 0;
    if (auto reason = parse_integer(given.at(name), value)) {
        usage_error("option " + name + ": " + *reason);
    }
    return value;
}

}  // namespace

// The progress line shares standard error with the message, so it is cleared first. The message is
// passed as an argument and not as the format, so a percent sign in a file name is harmless.
// std::exit flushes standard output but does not run the destructors of the callers' local
// objects.
void fail(const std::string& message, int status) {
    clear_progress_line();
    std::fprintf(stderr, "quarrix-eval: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(status);
}

// For mistakes in the command line itself: adds the pointer to --help and uses the usage status,
// where a plain fail reports other failures.
void usage_error(const std::string& message) { fail(message + " (see --help)", exit_usage); }

// Two passes: every option and its text first (so that --decimal-comma
// applies to values given before it, and a repeated option is caught),
// then their meaning.
options parse_options(const std::vector<std::string>& arguments) {
    std::map<std::string, std::string> given;  // option -> its text ("" for a flag)
    std::vector<std::string> files;
    // Starts at 1 because the first element is the program's name.
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        std::string arg = arguments[i];
        std::optional<std::string> attached;
        // Splits at the first '=' only, so "--library=a=b" gives the value "a=b". "--x=" gives an
        // empty value, which is not the same as none: the next argument is then not taken in its
        // place.
        if (arg.rfind("--", 0) == 0 && arg.find('=') != std::string::npos) {
            attached = arg.substr(arg.find('=') + 1);
            arg = arg.substr(0, arg.find('='));
        }
        // Help and version act as soon as they are met: a mistake earlier on the line is reported
        // instead, and anything later is never looked at.
        if (arg == "--help" || arg == "-h") {
            print_and_exit(usage());
        }
        if (arg == "--version") {
            print_and_exit(version_text());
        }
        // A lone "-" is a file name, meaning standard input. Anything longer that starts with '-'
        // must be a known option, so a file with such a name has to be written as "./-name".
        if (arg.size() > 1 && arg[0] == '-') {
            const bool valued = listed(arg, valued_options);
            if (!valued && !listed(arg, flag_options)) {
                usage_error("unknown option " + printable(arg));
            }
            if (given.count(arg) != 0) {
                usage_error("option " + arg + " is given twice");
            }
            if (valued && !attached) {
                if (i + 1 >= arguments.size()) {
                    usage_error("option " + arg + " needs a value");
                }
                // Takes the next argument whatever it looks like, so "--x -2" works. "--x --batch"
                // therefore makes "--batch" the text of --x, and the flag is not set.
                attached = arguments[++i];
            } else if (!valued && attached) {
                usage_error("option " + arg + " takes no value");
            }
            given[arg] = attached.value_or("");
        } else {
            files.push_back(arg);
        }
    }
    if (files.size() > 1) {
        usage_error("more than one input file given");
    }
    // Looks without inserting. Indexing the map with [] would add a missing option with an empty
    // text and make it count as given, so each use of [] below stands behind this test.
    auto has = [&](const char* name) { return given.count(name) != 0; };
    options o;
    o.input = files.empty() ? "-" : files.front();
    if (has("--header") && has("--no-header")) {
        usage_error("--header and --no-header contradict each other");
    }
    o.decimal_comma = has("--decimal-comma");
    if (has("--routine")) {
        const std::string& routine = given["--routine"];
        if (routine != "rout" && routine != "rout12") {
            usage_error("option --routine: '" + printable(routine) + "' is neither rout nor rout12");
        }
        o.convolution = routine == "rout";
    }
    if (has("--library")) {
        o.library = given["--library"];
        if (o.library.empty()) {
            usage_error("option --library: an empty file name");
        }
    }
    o.allow_nonfinite = has("--allow-nonfinite");
    // Both syntax flags have to be set before this point. With "--x 0,5 --decimal-comma" the comma
    // is already known to be the decimal separator here, and x becomes 0.5.
    if (has("--x")) o.x = real_option(given, "--x", {o.allow_nonfinite, o.decimal_comma});
    if (has("--w")) o.w = real_option(given, "--w", {o.allow_nonfinite, o.decimal_comma});
    // m, k1 and k2 stay empty when not given, so the checks below can tell an absent option from
    // one given with its default value.
    if (has("--m")) o.m = integer_option(given, "--m");
    if (has("--k1")) o.k1 = integer_option(given, "--k1");
    if (has("--k2")) o.k2 = integer_option(given, "--k2");
    if (has("--threads")) {
        const std::int32_t threads = integer_option(given, "--threads");
        // Checked while still signed: a negative number cast to unsigned would become a huge
        // count. Refusing 0 also keeps it free to mean that --threads was not given, which the
        // last check relies on.
        if (threads < 1 || threads > max_threads) {
            usage_error("option --threads: " + std::to_string(threads) + " is outside 1.." +
                        std::to_string(max_threads));
        }
        o.threads = static_cast<unsigned>(threads);
    }
    if (has("--delimiter")) {
        const std::string& text = given["--delimiter"];
        if (text == "," || text == ";") {
            o.delimiter = text[0];
        } else if (text == "tab" || text == "\t") {
            o.delimiter = '\t';
        } else {
            usage_error("option --delimiter: '" + printable(text) + "' is none of ',' ';' 'tab'");
        }
        // Only an explicit ',' can clash here; without --delimiter there is nothing to compare
        // with yet.
        if (o.delimiter == ',' && o.decimal_comma) {
            usage_error("--delimiter ',' does not go with --decimal-comma (',' is then the decimal separator; "
                        "fields are separated by ';' or a tab)");
        }
    }
    o.batch = has("--batch");
    // Set only when one of the two was given; otherwise header keeps its default and the first
    // record decides. Both together were refused above, so the presence of --header alone tells
    // which one it was.
    if (has("--header") || has("--no-header")) {
        o.header = has("--header");
    }
    o.hex = has("--hex");
    for (const char* name : {"--error", "--split", "--reference", "--math"}) {
        if (has(name)) {
#if defined(QUARRIX_HAVE_REFERENCE)
            // This string hides the map of the same name inside the loop. Being a std::string, it
            // makes the comparisons below compare text and not pointers; the chosen member is then
            // set to true.
            const std::string given = name;
            (given == "--error" ? o.error : given == "--split" ? o.split : given == "--math" ? o.mathematics
                                                                                           : o.reference) = true;
#else
            // Calls fail directly, with the usage status but without the pointer to --help, which
            // could not help with a missing feature.
            fail(std::string(name) + " needs the reference (Boost.Math), which this build does not have",
                 exit_usage);
#endif
        }
    }
    o.gradient = has("--gradient");
    o.quiet = has("--quiet");
    // Has to follow the loop above, which sets mathematics; the same holds for the --split check
    // and error.
    if (o.gradient && !o.mathematics) {
        usage_error("--gradient goes with --math");
    }
    if (o.split && !o.error) {
        usage_error("--split goes with --error");
    }
    // Adds the flags as 0 or 1. --split is left out because it only refines --error: "--error
    // --split" counts 1 and passes, "--math --error" counts 2 and is refused.
    if (o.mathematics + o.error + o.reference > 1) {
        usage_error("--math, --error and --reference each print something else: give one of them");
    }
    if (!o.convolution) {
        // Tests for presence, not value, so even "--w 1", the default, is refused with rout12
        // instead of being silently ignored.
        for (const char* name : {"--w", "--m", "--k1", "--k2"}) {
            if (has(name)) {
                usage_error(std::string("option ") + name + " applies to DLL_ROUT only, not to --routine rout12");
            }
        }
    }
    // Outside -1..max_order M is wrong whatever the input: a usage error,
    // as any other option value that cannot be (--threads 0).
    if (o.m && (*o.m < -1 || *o.m > QUARRIX_MAX_ORDER)) {
        usage_error("option --m: " + std::to_string(*o.m) + " is outside -1.." + std::to_string(QUARRIX_MAX_ORDER));
    }
    // K1 and K2 name components 1..101 whenever M >= 0; with one
    // evaluation M is known here (in a batch it may be a column, -1 on
    // some rows, where the K's are not read).
    if (!o.batch && o.m.value_or(0) >= 0) {
        // An absent --m counts as its default 0, so "--k1 0" alone is refused while "--m -1 --k1
        // 0" passes. Only the fixed upper limit can be tested here; how many components the input
        // holds is not known yet.
        for (const auto& [name, k] : {std::pair<const char*, const std::optional<std::int32_t>&>{"--k1", o.k1},
                                      {"--k2", o.k2}}) {
            if (k && (*k < 1 || *k > QUARRIX_MAX_COMPONENTS)) {
                usage_error(std::string("option ") + name + ": " + std::to_string(*k) + " is outside 1.." +
                            std::to_string(QUARRIX_MAX_COMPONENTS));
            }
        }
    }
    // In a batch X may be a column instead, which cannot be seen before the first record is read.
    if (!o.batch && !o.x) {
        usage_error("--x is required: the common scalar X has no default");
    }
    if (o.batch && o.header == false) {
        usage_error("--batch needs the first record to name the columns; --no-header does not go with it");
    }
    if (!o.batch && o.threads != 0) {
        usage_error("--threads goes with --batch");
    }
    return o;
}

}  // namespace quarrix::cli
