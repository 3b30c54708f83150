// Reading spreadsheet exports: CSV as RFC 4180 describes it, and numbers in
// it, the same on every platform and in every locale.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::cli {

// The bounds that keep any input within a fixed amount of memory.
inline constexpr std::size_t max_input_bytes = 64u << 20;  // 64 MiB
inline constexpr std::size_t max_record_bytes = 1u << 16;  // 64 KiB a record
inline constexpr std::size_t max_records = 1u << 20;       // a spreadsheet's 1,048,576 rows

// One record: its fields (unquoted, doubled quotes made single, blanks
// around an unquoted field removed) and the line it starts on.
struct csv_record {
    std::vector<std::string> fields;
    std::vector<bool> quoted;  // which fields were in quotes
    int line = 0;
};

// What went wrong, with the line it was met on (0: the input as a whole).
struct csv_error {
    int line = 0;
    std::string message;
};

// Reads all of IN (opened in binary mode) into records.  A UTF-8 byte-order
// mark is skipped; records end at CR LF, LF or CR outside quotes; fields are
// separated by DELIMITER (',' ';' or '\t'), or, when DELIMITER is 0, by the
// one the first data record shows (a tab if it has one, else ';' if it has
// one, else ','); quoted fields may hold delimiters, line ends and doubled
// quotes.  Lines whose first non-blank character is '#' are comments,
// unless they start with a spreadsheet error value such as #N/A, which is
// data; records whose fields are all empty are dropped (a spreadsheet's
// used range).  Either the records or the error.
struct csv_content {
    std::vector<csv_record> records;
    char delimiter = ',';
    std::optional<csv_error> error;
};
csv_content read_csv(std::FILE* in, char delimiter);

// A binary64 from TEXT, exactly as written (correctly rounded), in the C
// locale's syntax whatever the process locale: an optional sign, digits
// with an optional '.', an optional exponent.  Returns the reason when
// TEXT is not such a number or lies outside binary64's range; nan and inf
// are refused unless ALLOW_NONFINITE.
std::optional<std::string> parse_real(const std::string& text, bool allow_nonfinite, double& value);

// A 32-bit integer from TEXT (an optional sign and digits), or the reason.
std::optional<std::string> parse_integer(const std::string& text, int& value);

// Whether TEXT is a spreadsheet's error value (#N/A, #DIV/0!, #VALUE!, ...).
bool is_spreadsheet_error(const std::string& text);

}  // namespace quarrix::cli
