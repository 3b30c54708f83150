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
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quarrix::cli {

// The bounds that keep any input within a fixed amount of memory: a text
// held whole (one evaluation's components, a UTF-16 file) holds at most
// max_input_bytes and max_records records; a batch is read as a stream of
// pieces of about stream_piece_bytes, so its size has no bound.
inline constexpr std::size_t max_input_bytes = 64u << 20;  // 64 MiB
inline constexpr std::size_t max_record_bytes = 1u << 16;  // 64 KiB a record
inline constexpr std::size_t max_records = 1u << 20;       // a spreadsheet's 1,048,576 rows
inline constexpr std::size_t stream_piece_bytes = 8u << 20;  // 8 MiB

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
    friend class csv_stream;

    struct record_start {
        std::uint64_t offset;
        std::int32_t line;
    };

    // Where a piece of a stream stands: the line its text starts on,
    // whether a record with a number came before it (the preamble is
    // over), whether it is the last; after indexing, where its complete
    // records end (the rest belongs to the next piece).
    struct piece_state {
        int first_line = 1;
        bool seen_data = false;
        bool last = true;
        std::size_t cut = std::string::npos;
        int cut_line = 1;
        int end_line = 1;  // the line after the last complete one
    };

    void index_records(piece_state& piece, std::size_t record_limit);

    std::string text_;
    std::size_t start_ = 0;  // past a byte-order mark
    csv_dialect dialect_;
    std::vector<record_start> starts_;
    std::optional<csv_error> error_;
};

// A batch's input read a piece at a time, so that memory stays bounded
// whatever its size: each piece is a csv_document of whole records (no
// record straddles two pieces, the scan that finds them being the
// document's own), with the input's line numbers, the delimiter the first
// record shows and the preamble's comments only before the first record
// with a number, exactly as the whole text would give them.  UTF-16 input
// (with its byte-order mark) is decoded whole, at most max_input_bytes, as
// one piece.  PIECE_BYTES is how much is read at a time (smaller in tests,
// so that records meet the pieces' ends everywhere).
class csv_stream {
public:
    csv_stream(std::FILE* in, csv_dialect dialect, std::size_t piece_bytes = stream_piece_bytes);

    // The next piece into PIECE: false when the input is used up.  A
    // reading or syntax error is PIECE's error(), and ends the stream.
    bool next(csv_document& piece);

    // The dialect found in the first piece (its delimiter detected).
    csv_dialect dialect() const { return dialect_; }

    // How many bytes have been read so far, and a 64-bit hash of them (FNV-1a
    // over 8-byte words, the blocks' tails byte by byte): a second reading
    // of the same file reads the same blocks and gives the same pair after
    // each piece, so a file changed in between is seen before its piece is
    // used.
    struct bytes_read {
        std::uint64_t count = 0;
        std::uint64_t hash = 14695981039346656037ull;
        void add(const char* bytes, std::size_t size) {
            constexpr std::uint64_t prime = 1099511628211ull;
            std::size_t i = 0;
            for (; i + 8 <= size; i += 8) {
                std::uint64_t word;
                std::memcpy(&word, bytes + i, sizeof word);
                hash = (hash ^ word) * prime;
            }
            for (; i < size; ++i) {
                hash = (hash ^ static_cast<unsigned char>(bytes[i])) * prime;
            }
            count += size;
        }
        bool operator==(const bytes_read&) const = default;
    };
    bytes_read read_so_far() const { return read_; }

private:
    bool read_block(std::string& into, std::optional<csv_error>& error);

    std::FILE* in_;
    std::size_t piece_bytes_;
    csv_dialect dialect_;
    std::string carry_;
    int line_ = 1;
    bool first_ = true, seen_data_ = false, at_end_ = false, done_ = false;
    bytes_read read_;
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
