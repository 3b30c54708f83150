// Reading spreadsheet exports: CSV as RFC 4180 describes it, and numbers in
// it, the same on every platform and in every locale.
//
// The input is held once as text (UTF-8; UTF-16 with a byte-order mark is
// decoded first) and checked whole before any record is handed out, so a
// syntax error anywhere is reported before anything is evaluated.  The
// document keeps only the text and where each record starts (12 bytes a
// record); a record's fields are made on demand, one record at a time, so
// peak memory is the text plus a fixed amount, whatever the shape of the
// sheet.
#pragma once

#include <cstddef>
#include <cstdint>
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
// around an unquoted field removed) and the line it starts on.  Reused from
// record to record, so its storage is allocated once.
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

// How numbers and fields are written: DELIMITER ',' ';' or '\t', or 0 to
// take the one the first record shows; with DECIMAL_COMMA numbers have ','
// as their decimal separator and fields are separated by ';' or a tab.
struct csv_dialect {
    char delimiter = 0;
    bool decimal_comma = false;
};

// The records of a text.  Records end at CR LF, LF or CR outside quotes;
// quoted fields may hold delimiters, line ends and doubled quotes; a NUL
// byte anywhere is refused.  Lines whose first non-blank character is '#'
// are comments only before the first record that holds a number (a
// preamble and a row of column names may carry comments), and only when
// they cannot be a record: a first field shaped like a spreadsheet error
// value (#N/A, #FIELD!, ...) or another field that is a number makes the
// line a record.  After that every line is a record, so an error value or
// a label such as #1 is refused by line and field, never dropped.  Lines of
// blanks and records whose fields are all empty (a spreadsheet's used
// range) are skipped.
class csv_document {
public:
    // All of IN (opened in binary mode), at most max_input_bytes.
    static csv_document from_file(std::FILE* in, csv_dialect dialect);
    // BYTES as a file would hold them: a UTF-8 byte-order mark skipped,
    // UTF-16 LE or BE with a byte-order mark decoded, a Ctrl-Z as the very
    // last byte dropped.
    static csv_document from_bytes(std::string bytes, csv_dialect dialect);

    const std::optional<csv_error>& error() const { return error_; }
    char delimiter() const { return dialect_.delimiter; }
    bool decimal_comma() const { return dialect_.decimal_comma; }
    std::size_t record_count() const { return starts_.size(); }

    // Record INDEX (below record_count) into RECORD.  Safe to call from
    // several threads at once, each with a record of its own.
    void record(std::size_t index, csv_record& record) const;

private:
    struct record_start {
        std::uint64_t offset;
        std::int32_t line;
    };

    void index_records();

    std::string text_;
    std::size_t start_ = 0;  // past a byte-order mark
    csv_dialect dialect_;
    std::vector<record_start> starts_;
    std::optional<csv_error> error_;
};

// How a field's text becomes a number.
struct number_syntax {
    bool allow_nonfinite = false;
    bool decimal_comma = false;
};

// A binary64 from TEXT, exactly as written (correctly rounded), in the C
// locale's syntax whatever the process locale: an optional sign, digits
// with an optional decimal separator ('.', or ',' with decimal_comma), an
// optional exponent; or a C99 hexadecimal literal such as 0x1.8p+1 (always
// with '.'), which names a binary64 exactly.  Returns the reason when TEXT
// is not such a number or lies outside binary64's range; nan and inf are
// refused unless allow_nonfinite.
std::optional<std::string> parse_real(const std::string& text, number_syntax syntax, double& value);

// A 32-bit integer from TEXT (an optional sign and digits), or the reason.
std::optional<std::string> parse_integer(const std::string& text, int& value);

// Whether TEXT is shaped like a spreadsheet's error value: #N/A,
// #GETTING_DATA, '#' and letters, digits, '/' or '_' closed by '!' or '?'
// (#DIV/0!, #NAME?, #FIELD!, #BLOCKED!, ...), or LibreOffice's Err:502.
bool is_spreadsheet_error(const std::string& text);

// TEXT with every control byte written as \xNN, for messages.
std::string printable(const std::string& text);

}  // namespace quarrix::cli
