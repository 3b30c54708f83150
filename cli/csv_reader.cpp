#include "csv_reader.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

namespace quarrix::cli {

namespace {

bool is_blank(char c, char delimiter) { return (c == ' ' || c == '\t') && c != delimiter; }
bool is_line_end(char c) { return c == '\r' || c == '\n'; }

// Built by appending: GCC 12 warns falsely (-Wrestrict) about "'" + text.
std::string quoted_text(const std::string& text) {
    std::string quoted(1, '\'');
    quoted += printable(text);
    quoted.push_back('\'');
    return quoted;
}

// Reads IN whole, refusing more than max_input_bytes.  A seekable file's
// size is known ahead, so the text is allocated once.
std::optional<csv_error> read_all(std::FILE* in, std::string& text) {
    if (std::fseek(in, 0, SEEK_END) == 0) {
        const long size = std::ftell(in);
        if (size > 0 && static_cast<unsigned long>(size) <= max_input_bytes) {
            text.reserve(static_cast<std::size_t>(size));
        }
        std::rewind(in);
    }
    std::clearerr(in);
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        if (text.size() + got > max_input_bytes) {
            return csv_error{0, "the input is larger than " + std::to_string(max_input_bytes >> 20) + " MiB"};
        }
        text.append(buffer, got);
    }
    if (std::ferror(in)) {
        return csv_error{0, std::string("cannot read the input: ") + std::strerror(errno)};
    }
    return std::nullopt;
}

// ------------------------------------------------------------ encodings

void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// UTF-16 after its byte-order mark (Excel's "Unicode Text" export) as
// UTF-8.  A line number in a message counts the decoded line ends.
std::optional<csv_error> decode_utf16(const std::string& bytes, bool big_endian, std::string& out) {
    if (bytes.size() % 2 != 0) {
        return csv_error{0, "UTF-16 input with an odd number of bytes"};
    }
    out.reserve(bytes.size() / 2);
    int line = 1;
    auto unit_at = [&](std::size_t i) -> std::uint32_t {
        const auto first = static_cast<unsigned char>(bytes[i]);
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        return big_endian ? (first << 8 | second) : (second << 8 | first);
    };
    for (std::size_t i = 2; i < bytes.size(); i += 2) {
        std::uint32_t code = unit_at(i);
        if (code >= 0xD800 && code <= 0xDBFF && i + 3 < bytes.size() && unit_at(i + 2) >= 0xDC00 &&
            unit_at(i + 2) <= 0xDFFF) {
            code = 0x10000 + ((code - 0xD800) << 10) + (unit_at(i + 2) - 0xDC00);
            i += 2;
        } else if (code >= 0xD800 && code <= 0xDFFF) {
            return csv_error{line, "an unpaired UTF-16 surrogate: this is not a UTF-16 text file"};
        }
        line += code == '\n';
        append_utf8(out, code);
    }
    return std::nullopt;
}

// The line a byte offset lies on (CR LF, LF and CR each end one).
int line_of(const std::string& text, std::size_t start, std::size_t offset) {
    int line = 1;
    for (std::size_t i = start; i < offset; ++i) {
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= offset || text[i + 1] != '\n'))) {
            ++line;
        }
    }
    return line;
}

// A NUL byte anywhere, quoted or not: no spreadsheet writes one into a
// text export.  UTF-16 without a byte-order mark shows one next to every
// ASCII character, and is named as such.
std::optional<csv_error> refuse_nul(const std::string& text, std::size_t start) {
    const void* found = std::memchr(text.data() + start, '\0', text.size() - start);
    if (found == nullptr) {
        return std::nullopt;
    }
    const std::size_t at = static_cast<const char*>(found) - text.data();
    const bool looks_utf16 = text.size() - start >= 4 && (at - start) < 2 &&
                             (text[start] == '\0') != (text[start + 1] == '\0') &&
                             (text[start + 2] == '\0') != (text[start + 3] == '\0');
    if (looks_utf16) {
        return csv_error{1, "a NUL byte: this looks like UTF-16 without a byte-order mark; save the sheet as "
                            "UTF-8 CSV (or as UTF-16 with its byte-order mark)"};
    }
    return csv_error{line_of(text, start, at), "a NUL byte: this is not a text file"};
}

// ------------------------------------------------------------ records

// Where a scan stands in the text.
struct cursor {
    std::size_t pos;
    int line;
};

// Consumes one line end (CR LF, LF or CR) at AT, if there is one.
void consume_line_end(const std::string& text, cursor& at) {
    if (at.pos < text.size() && text[at.pos] == '\r') {
        ++at.pos;
        if (at.pos < text.size() && text[at.pos] == '\n') {
            ++at.pos;
        }
        ++at.line;
    } else if (at.pos < text.size() && text[at.pos] == '\n') {
        ++at.pos;
        ++at.line;
    }
}

void skip_to_next_line(const std::string& text, cursor& at) {
    while (at.pos < text.size() && !is_line_end(text[at.pos])) {
        ++at.pos;
    }
    consume_line_end(text, at);
}

bool is_blank_line(const std::string& text, std::size_t pos, char delimiter) {
    while (pos < text.size() && is_blank(text[pos], delimiter)) {
        ++pos;
    }
    return pos == text.size() || is_line_end(text[pos]);
}

std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return "";
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A line before the first record that starts with '#' and cannot be data:
// split at every delimiter candidate, its first piece is no spreadsheet
// error value and no other piece is a number.  Anything else is a record,
// so that a label such as #1 or an error value is refused, never dropped.
bool is_comment_line(const std::string& text, std::size_t pos, char delimiter, bool decimal_comma) {
    while (pos < text.size() && is_blank(text[pos], delimiter)) {
        ++pos;
    }
    if (pos >= text.size() || text[pos] != '#') {
        return false;
    }
    std::size_t end = pos;
    while (end < text.size() && !is_line_end(text[end])) {
        ++end;
    }
    std::size_t piece_start = pos;
    bool first_piece = true;
    for (std::size_t i = pos; i <= end; ++i) {
        if (i < end && text[i] != ',' && text[i] != ';' && text[i] != '\t') {
            continue;
        }
        const std::string piece = trimmed(text.substr(piece_start, i - piece_start));
        double ignored = 0.0;
        if (first_piece ? is_spreadsheet_error(piece)
                        : !parse_real(piece, number_syntax{true, decimal_comma}, ignored).has_value()) {
            return false;
        }
        first_piece = false;
        piece_start = i + 1;
    }
    return true;
}

// Scans the record at AT and moves AT past it.  Fills OUT when it is given
// (the second reading of a checked text); ALL_EMPTY tells whether every
// field is empty.  The first scan of a text finds every syntax error.
std::optional<csv_error> scan_record(const std::string& text, char delimiter, cursor& at, csv_record* out,
                                     bool& all_empty) {
    const std::size_t start = at.pos;
    const int record_line = at.line;
    std::size_t field_count = 0;
    all_empty = true;
    if (out != nullptr) {
        out->line = record_line;
        out->quoted.clear();
    }
    const bool keep = out != nullptr;  // the checking scan builds no field
    std::string scratch;
    for (;;) {
        std::string& field = out != nullptr && field_count < out->fields.size() ? out->fields[field_count] : scratch;
        field.clear();
        bool quoted = false;
        bool empty = true;
        while (at.pos < text.size() && is_blank(text[at.pos], delimiter)) {
            ++at.pos;
        }
        if (at.pos < text.size() && text[at.pos] == '"') {
            quoted = true;
            const int opened_on = at.line;
            for (++at.pos;;) {
                if (at.pos >= text.size()) {
                    return csv_error{opened_on, "a quoted field is not closed"};
                }
                const char c = text[at.pos];
                if (c == '"' && at.pos + 1 < text.size() && text[at.pos + 1] == '"') {
                    if (keep) field.push_back('"');
                    at.pos += 2;
                } else if (c == '"') {
                    ++at.pos;
                    break;
                } else if (is_line_end(c)) {
                    if (keep) field.push_back('\n');
                    consume_line_end(text, at);
                } else {
                    if (keep) field.push_back(c);
                    ++at.pos;
                }
                empty = false;
            }
            while (at.pos < text.size() && is_blank(text[at.pos], delimiter)) {
                ++at.pos;
            }
            if (at.pos < text.size() && text[at.pos] != delimiter && !is_line_end(text[at.pos])) {
                return csv_error{at.line, "text after the closing quote of field " + std::to_string(field_count + 1)};
            }
        } else {
            const std::size_t begin = at.pos;
            while (at.pos < text.size() && text[at.pos] != delimiter && !is_line_end(text[at.pos])) {
                ++at.pos;
            }
            std::size_t end = at.pos;
            while (end > begin && is_blank(text[end - 1], delimiter)) {
                --end;
            }
            if (keep) {
                field.assign(text, begin, end - begin);
            }
            empty = end == begin;
        }
        all_empty = all_empty && empty;
        if (at.pos - start > max_record_bytes) {
            return csv_error{record_line, "the line is longer than " + std::to_string(max_record_bytes) + " bytes"};
        }
        if (keep) {
            if (field_count == out->fields.size()) {
                out->fields.push_back(std::move(field));
            }
            out->quoted.push_back(quoted);
        }
        ++field_count;
        if (at.pos < text.size() && text[at.pos] == delimiter) {
            ++at.pos;
            continue;
        }
        consume_line_end(text, at);
        if (keep) {
            out->fields.resize(field_count);
        }
        return std::nullopt;
    }
}

bool holds_a_number(const csv_record& record, bool decimal_comma) {
    double ignored = 0.0;
    return std::any_of(record.fields.begin(), record.fields.end(), [&](const std::string& field) {
        return !parse_real(field, number_syntax{true, decimal_comma}, ignored).has_value();
    });
}

// The delimiter the first record shows: a tab if it has one, else ';' if
// it has one, else ',' (with decimal commas ';').
char detect_delimiter(const std::string& text, std::size_t start, bool decimal_comma, bool* ran_out = nullptr) {
    if (ran_out != nullptr) {
        *ran_out = false;
    }
    cursor at{start, 1};
    bool seen_record = false;
    while (at.pos < text.size()) {
        if (is_blank_line(text, at.pos, 0) || (!seen_record && is_comment_line(text, at.pos, 0, decimal_comma))) {
            skip_to_next_line(text, at);
            continue;
        }
        bool in_quotes = false, tab = false, semicolon = false;
        for (; at.pos < text.size(); ++at.pos) {
            const char c = text[at.pos];
            if (c == '"') {
                in_quotes = !in_quotes;
            } else if (!in_quotes && is_line_end(c)) {
                break;
            } else if (!in_quotes) {
                tab = tab || c == '\t';
                semicolon = semicolon || c == ';';
            }
        }
        if (ran_out != nullptr) {
            *ran_out = at.pos >= text.size();  // the record may go on past this text
        }
        return tab ? '\t' : (semicolon || decimal_comma) ? ';' : ',';
    }
    if (ran_out != nullptr) {
        *ran_out = true;
    }
    return decimal_comma ? ';' : ',';
}

}  // namespace

csv_document csv_document::from_file(std::FILE* in, csv_dialect dialect) {
    std::string bytes;
    if (auto error = read_all(in, bytes)) {
        csv_document failed;
        failed.error_ = error;
        return failed;
    }
    return from_bytes(std::move(bytes), dialect);
}

csv_document csv_document::from_bytes(std::string bytes, csv_dialect dialect) {
    csv_document document;
    document.dialect_ = dialect;
    const bool utf16_le = bytes.compare(0, 2, "\xFF\xFE") == 0;
    const bool utf16_be = bytes.compare(0, 2, "\xFE\xFF") == 0;
    if (utf16_le || utf16_be) {
        std::string decoded;
        if (auto error = decode_utf16(bytes, utf16_be, decoded)) {
            document.error_ = error;
            return document;
        }
        bytes = std::string();  // the raw bytes freed before the text grows
        document.text_ = std::move(decoded);
    } else {
        document.text_ = std::move(bytes);
    }
    std::string& text = document.text_;
    // A Ctrl-Z as the very last byte is the old DOS end-of-file mark; one
    // anywhere else is data (and not a number).
    if (!text.empty() && text.back() == '\x1a') {
        text.pop_back();
    }
    document.start_ = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (auto error = refuse_nul(text, document.start_)) {
        document.error_ = error;
        return document;
    }
    if (document.dialect_.delimiter == 0) {
        document.dialect_.delimiter = detect_delimiter(text, document.start_, dialect.decimal_comma);
    }
    csv_document::piece_state whole;
    document.index_records(whole, max_records);
    return document;
}

// ------------------------------------------------------------ streams

csv_stream::csv_stream(std::FILE* in, csv_dialect dialect, std::size_t piece_bytes)
    : in_(in), piece_bytes_(piece_bytes), dialect_(dialect) {}

// Appends up to piece_bytes_ of the input to INTO.
namespace {

// Whether a quoted field opened in TEXT from FROM on is still open at its
// end: quotes come in pairs, a doubled "" inside a field included.
bool quote_left_open(const std::string& text, std::size_t from) {
    return std::count(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), '"') % 2 == 1;
}

// Why a piece of more than the input limit holds no whole record yet, the
// start of the input (from START on, its first line FIRST_LINE): nothing
// but blank lines (empty fields only, with DELIMITER) and comments, a
// quoted field never closed, or a record that long.
csv_error no_record_within_limit(const std::string& text, std::size_t start, int first_line, char delimiter,
                                 bool decimal_comma) {
    const std::string limit = std::to_string(max_input_bytes >> 20) + " MiB";
    // Before the delimiter is known, a line of empty fields is one of any delimiter.
    const auto blank = [&](std::size_t pos) {
        if (delimiter != 0) {
            return is_blank_line(text, pos, delimiter);
        }
        while (pos < text.size() && (text[pos] == ',' || text[pos] == ';' || is_blank(text[pos], '\t'))) {
            ++pos;
        }
        return pos == text.size() || is_line_end(text[pos]);
    };
    cursor at{start, first_line};
    while (at.pos < text.size() && (blank(at.pos) || is_comment_line(text, at.pos, delimiter, decimal_comma))) {
        skip_to_next_line(text, at);
    }
    if (at.pos >= text.size()) {
        return csv_error{0, "no record in the first " + limit + " of the input: only blank lines and comments"};
    }
    if (quote_left_open(text, at.pos)) {
        return csv_error{at.line, "a quoted field opened on this line is not closed within " + limit};
    }
    return csv_error{at.line, "a first record longer than " + limit};
}

}  // namespace

bool csv_stream::read_block(std::string& into, std::optional<csv_error>& error) {
    const std::size_t before = into.size();
    into.resize(before + piece_bytes_);
    const std::size_t got = std::fread(&into[before], 1, piece_bytes_, in_);
    into.resize(before + got);
    read_.add(into.data() + before, got);
    if (std::ferror(in_)) {
        error = csv_error{0, std::string("cannot read the input: ") + std::strerror(errno)};
        return false;
    }
    at_end_ = got < piece_bytes_ && std::feof(in_);
    return true;
}

bool csv_stream::next(csv_document& piece) {
    piece = csv_document();
    if (done_) {
        return false;
    }
    std::string text = std::move(carry_);
    carry_ = std::string();
    std::optional<csv_error> error;
    const auto failed = [&](const csv_error& why) {
        piece = csv_document();
        piece.error_ = why;
        done_ = true;
        return true;
    };
    if (!at_end_ && !read_block(text, error)) {
        return failed(*error);
    }
    // Enough of the start to see a byte-order mark (tiny pieces in tests).
    while (first_ && text.size() < 3 && !at_end_) {
        if (!read_block(text, error)) {
            return failed(*error);
        }
    }
    if (first_ && (text.compare(0, 2, "\xFF\xFE") == 0 || text.compare(0, 2, "\xFE\xFF") == 0)) {
        // UTF-16: decoded whole, as a document is.
        while (!at_end_ && text.size() <= max_input_bytes && read_block(text, error)) {
        }
        if (!error && text.size() > max_input_bytes) {
            error = csv_error{0, "UTF-16 input larger than " + std::to_string(max_input_bytes >> 20) +
                                     " MiB (save the sheet as UTF-8 CSV, which has no bound)"};
        }
        if (error) {
            return failed(*error);
        }
        piece = csv_document::from_bytes(std::move(text), dialect_);
        dialect_ = {piece.delimiter(), piece.decimal_comma()};
        done_ = true;
        return true;
    }
    for (;;) {
        if (text.empty() && at_end_) {
            done_ = true;
            return false;
        }
        piece = csv_document();
        piece.dialect_ = dialect_;
        piece.text_ = std::move(text);
        std::string& body = piece.text_;
        if (at_end_ && !body.empty() && body.back() == '\x1a') {
            body.pop_back();  // the DOS end-of-file mark, as a document drops it
        }
        piece.start_ = first_ && body.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
        if (auto nul = refuse_nul(body, piece.start_)) {
            nul->line += line_ - 1;
            return failed(*nul);
        }
        const bool detecting = piece.dialect_.delimiter == 0;
        bool detection_ran_out = false;
        if (detecting) {
            piece.dialect_.delimiter = detect_delimiter(body, piece.start_, dialect_.decimal_comma, &detection_ran_out);
        }
        // The first record, whose delimiter decides the rest, not whole yet:
        // read on before anything is scanned with a delimiter that may change.
        if (detection_ran_out && !at_end_) {
            if (body.size() > max_input_bytes) {
                return failed(no_record_within_limit(body, piece.start_, line_, 0, dialect_.decimal_comma));
            }
            text = std::move(body);
            if (!read_block(text, error)) {
                return failed(*error);
            }
            continue;
        }
        csv_document::piece_state state;
        state.first_line = line_;
        state.seen_data = seen_data_;
        state.last = at_end_;
        piece.index_records(state, std::numeric_limits<std::size_t>::max());
        if (piece.error_) {
            done_ = true;
            return true;
        }
        // Not one whole line in the piece, or no record yet to decide the
        // delimiter by: read on.
        const bool too_short = state.cut == piece.start_ || (detecting && piece.starts_.empty());
        if (too_short && !at_end_) {
            if (body.size() > max_input_bytes) {
                const std::size_t from = state.cut == std::string::npos ? piece.start_ : state.cut;
                if (detecting && piece.starts_.empty()) {
                    return failed(no_record_within_limit(body, piece.start_, line_, 0,
                                                         dialect_.decimal_comma));
                }
                return failed(csv_error{state.cut_line, quote_left_open(body, from)
                                                            ? "a quoted field opened on this line is not closed within " +
                                                                  std::to_string(max_input_bytes >> 20) + " MiB"
                                                            : "a line longer than " +
                                                                  std::to_string(max_input_bytes >> 20) + " MiB"});
            }
            text = std::move(body);
            if (!read_block(text, error)) {
                return failed(*error);
            }
            continue;
        }
        if (detecting) {
            dialect_.delimiter = piece.dialect_.delimiter;
        }
        if (state.cut != std::string::npos) {
            carry_.assign(body, state.cut, std::string::npos);
            body.resize(state.cut);
            line_ = state.cut_line;
        } else {
            line_ = state.end_line;
        }
        seen_data_ = state.seen_data;
        first_ = false;
        done_ = at_end_ && carry_.empty();
        return true;
    }
}

namespace {

// Whether a CR or an LF lies at or after POS: a plain scan to the first
// one (std::string::find_first_of calls memchr over the set once per byte).
bool line_end_from(const std::string& text, std::size_t pos) {
    for (std::size_t i = pos; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            return true;
        }
    }
    return false;
}

}  // namespace

void csv_document::index_records(piece_state& piece, std::size_t record_limit) {
    const char delimiter = dialect_.delimiter;
    cursor at{start_, piece.first_line};
    bool seen_data = piece.seen_data;  // a record with a number in it
    csv_record preamble;
    // A line that runs to the end of a piece that is not the last may go on
    // in the next one (a CR of a CR LF included): it is left to that piece.
    const auto unfinished = [&](std::size_t end) {
        return !piece.last && end >= text_.size() && (text_.empty() || text_.back() != '\n');
    };
    while (at.pos < text_.size()) {
        const cursor line_start = at;
        // A line whose end is not in this piece is judged in the next: part
        // of a line can read as a comment, or as a record, that it is not.
        if (!piece.last && !line_end_from(text_, at.pos)) {
            piece.cut = line_start.pos, piece.cut_line = line_start.line;
            break;
        }
        if (is_blank_line(text_, at.pos, delimiter) ||
            (!seen_data && is_comment_line(text_, at.pos, delimiter, dialect_.decimal_comma))) {
            skip_to_next_line(text_, at);
            if (unfinished(at.pos)) {
                piece.cut = line_start.pos, piece.cut_line = line_start.line;
                break;
            }
            continue;
        }
        const record_start here{at.pos, at.line};
        bool all_empty = true;
        const auto error = scan_record(text_, delimiter, at, seen_data ? nullptr : &preamble, all_empty);
        // A quoted field still open at the end of a piece may close in the
        // next; and a DOS end-of-file mark that ends a piece which is not
        // known to be the last may be the input's end, which drops it (text
        // after a closing quote, say, is then no error).
        if ((error && !piece.last && error->message == "a quoted field is not closed") ||
            (error && !piece.last && text_.back() == '\x1a') || (!error && unfinished(at.pos))) {
            piece.cut = line_start.pos, piece.cut_line = line_start.line;
            break;
        }
        if (error) {
            error_ = error;
            starts_ = std::vector<record_start>();
            return;
        }
        if (!all_empty) {
            if (starts_.size() == record_limit) {
                error_ = csv_error{here.line, "more than " + std::to_string(record_limit) + " records"};
                starts_ = std::vector<record_start>();
                return;
            }
            starts_.push_back(here);
            seen_data = seen_data || holds_a_number(preamble, dialect_.decimal_comma);
        }
    }
    piece.seen_data = seen_data;
    piece.end_line = at.line;
}

void csv_document::record(std::size_t index, csv_record& record) const {
    cursor at{static_cast<std::size_t>(starts_[index].offset), starts_[index].line};
    bool all_empty = true;
    scan_record(text_, dialect_.delimiter, at, &record, all_empty);
}

// The shapes of spreadsheets' error values in every language they are
// written in: #N/A, #NV, #N/B, #Н/Д (no '!'); #VALUE!, #WERT!, #¡VALOR!,
// #ЗНАЧ!, #VÄRDEFEL!, #NÚM!, #NAME?; Err:502.  Bytes above 0x7F (the
// letters of UTF-8 and of the 8-bit code pages) count as letters.  Without
// the closing '!' or '?' the value holds a '/' or only capitals (and a
// letter), of any length (Czech #N/A is #NENÍ_K_DISPOZICI), so that a
// comment such as #note and a label such as #1 stay what they were.
bool is_spreadsheet_error(const std::string& text) {
    if (text == "#GETTING_DATA") {
        return true;
    }
    if (text.size() > 4 && text.compare(0, 4, "Err:") == 0) {
        return text.find_first_not_of("0123456789", 4) == std::string::npos;
    }
    if (text.size() < 2 || text.front() != '#') {
        return false;
    }
    const auto letter = [](unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; };
    const bool closed = text.back() == '!' || text.back() == '?';
    const auto inner_end = closed ? text.end() - 1 : text.end();
    if (inner_end - text.begin() < 2) {
        return false;
    }
    bool slash = false, lower = false, any_letter = false;
    for (auto it = text.begin() + 1; it != inner_end; ++it) {
        const auto c = static_cast<unsigned char>(*it);
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '/' && c != '_') {
            return false;
        }
        slash = slash || c == '/';
        lower = lower || (c >= 'a' && c <= 'z');
        any_letter = any_letter || letter(c);
    }
    return closed || (any_letter && (slash || !lower));
}

std::string printable(const std::string& text) {
    // Characters a terminal shows as nothing or as a space, named.
    static const struct {
        const char* utf8;
        const char* shown;
    } invisible[] = {{"\xEF\xBB\xBF", "\\uFEFF"}, {"\xC2\xA0", "\\u00A0"}, {"\xE2\x80\xAF", "\\u202F"},
                     {"\xE2\x80\x8B", "\\u200B"}};
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        const auto c = static_cast<unsigned char>(ch);
        bool named = false;
        for (const auto& one : invisible) {
            const std::size_t length = std::strlen(one.utf8);
            if (text.compare(i, length, one.utf8) == 0) {
                out += one.shown;
                i += length - 1;
                named = true;
                break;
            }
        }
        if (named) {
            continue;
        }
        if (c < 0x20 || c == 0x7F) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

namespace {

// The magnitude in [FIRST, LAST): a C99 hexadecimal literal after 0x, or
// a decimal number in the C locale's syntax.
std::from_chars_result magnitude_of(const char* first, const char* last, double& value) {
    if (last - first > 2 && first[0] == '0' && (first[1] == 'x' || first[1] == 'X') && first[2] != '-' &&
        first[2] != '+') {
        return std::from_chars(first + 2, last, value, std::chars_format::hex);
    }
    return std::from_chars(first, last, value, std::chars_format::general);
}

// Whether TEXT reads as a number once its one ',' is a '.': a decimal
// comma, for the hint in the message.
bool reads_with_decimal_comma(const std::string& text) {
    if (std::count(text.begin(), text.end(), ',') != 1 || text.find('.') != std::string::npos) {
        return false;
    }
    std::string with_point = text;
    std::replace(with_point.begin(), with_point.end(), ',', '.');
    double ignored = 0.0;
    return !parse_real(with_point, number_syntax{true, false}, ignored).has_value();
}

}  // namespace

std::optional<std::string> parse_real(const std::string& text, number_syntax syntax, double& value) {
    if (text.empty()) {
        return "an empty field is not a number";
    }
    if (is_spreadsheet_error(text)) {
        return quoted_text(text) + " is a spreadsheet error value, not a number";
    }
    const bool hex = text.find_first_of("xX") != std::string::npos;
    std::string with_point;
    const std::string* source = &text;
    if (syntax.decimal_comma && !hex) {
        if (text.find('.') != std::string::npos) {
            return quoted_text(text) + " is not a number (with --decimal-comma the decimal separator is ',')";
        }
        with_point = text;
        std::replace(with_point.begin(), with_point.end(), ',', '.');
        source = &with_point;
    }
    const char* first = source->data();
    const char* const last = source->data() + source->size();
    const bool negative = *first == '-';
    if (*first == '+' || *first == '-') {
        ++first;
    }
    double magnitude = 0.0;
    std::from_chars_result parsed{first, std::errc::invalid_argument};
    if (first != last && *first != '+' && *first != '-') {
        parsed = magnitude_of(first, last, magnitude);
    }
    if (parsed.ec == std::errc::result_out_of_range && parsed.ptr == last) {
        return quoted_text(text) + " is beyond the range of binary64";
    }
    if (parsed.ec != std::errc() || parsed.ptr != last) {
        const bool comma_hint = !syntax.decimal_comma && reads_with_decimal_comma(text);
        return quoted_text(text) + " is not a number" +
               (comma_hint ? " (the decimal point is '.'; --decimal-comma reads ',')" : "");
    }
    value = negative ? -magnitude : magnitude;
    if (!std::isfinite(value) && !syntax.allow_nonfinite) {
        return quoted_text(text) + " is not a finite number (--allow-nonfinite takes it)";
    }
    return std::nullopt;
}

std::optional<std::string> parse_integer(const std::string& text, int& value) {
    if (text.empty()) {
        return "an empty field is not an integer";
    }
    const char* first = text.data();
    const char* const last = text.data() + text.size();
    if (*first == '+' && text.size() > 1 && first[1] != '-' && first[1] != '+') {
        ++first;
    }
    std::int32_t parsed = 0;
    const auto [end, error] = std::from_chars(first, last, parsed);
    if (error == std::errc::result_out_of_range && end == last) {
        return quoted_text(text) + " is beyond the range of a 32-bit integer";
    }
    if (error != std::errc() || end != last) {
        return quoted_text(text) + " is not an integer";
    }
    value = parsed;
    return std::nullopt;
}

}  // namespace quarrix::cli
