#include "csv_reader.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

namespace quarrix::cli {

namespace {

bool is_blank(char c, char delimiter) { return (c == ' ' || c == '\t') && c != delimiter; }

// Reads IN whole, refusing more than max_input_bytes.
std::optional<csv_error> read_all(std::FILE* in, std::string& text) {
    char buffer[1 << 16];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) {
        if (text.size() + got > max_input_bytes) {
            return csv_error{0, "the input is larger than " + std::to_string(max_input_bytes >> 20) + " MiB"};
        }
        text.append(buffer, got);
    }
    if (std::ferror(in)) {
        return csv_error{0, "cannot read the input"};
    }
    return std::nullopt;
}

// The first field of the line at POS, unquoted text up to a delimiter
// candidate or line end (for telling #N/A from a comment).
std::string leading_token(const std::string& text, std::size_t pos) {
    std::size_t end = pos;
    while (end < text.size() && text[end] != ',' && text[end] != ';' && text[end] != '\t' && text[end] != '\r' &&
           text[end] != '\n' && text[end] != ' ') {
        ++end;
    }
    return text.substr(pos, end - pos);
}

class parser {
public:
    parser(const std::string& text, std::size_t start) : text_(text), pos_(start) {}

    // Guesses the delimiter from the first data line: tab, else ';', else ','.
    char detect_delimiter() {
        const std::size_t saved_pos = pos_;
        const int saved_line = line_;
        char found = ',';
        while (pos_ < text_.size()) {
            if (skip_comment_or_blank_line(',')) {
                continue;
            }
            bool in_quotes = false, tab = false, semicolon = false;
            for (; pos_ < text_.size(); ++pos_) {
                const char c = text_[pos_];
                if (c == '"') {
                    in_quotes = !in_quotes;
                } else if (!in_quotes && (c == '\n' || c == '\r')) {
                    break;
                } else if (!in_quotes) {
                    tab = tab || c == '\t';
                    semicolon = semicolon || c == ';';
                }
            }
            found = tab ? '\t' : semicolon ? ';' : ',';
            break;
        }
        pos_ = saved_pos;
        line_ = saved_line;
        return found;
    }

    csv_content records(char delimiter) {
        csv_content content;
        content.delimiter = delimiter;
        while (pos_ < text_.size()) {
            if (skip_comment_or_blank_line(delimiter)) {
                continue;
            }
            csv_record record;
            if (auto error = read_record(delimiter, record)) {
                content.error = error;
                return content;
            }
            bool all_empty = true;
            for (const std::string& field : record.fields) {
                all_empty = all_empty && field.empty();
            }
            if (!all_empty) {
                if (content.records.size() == max_records) {
                    content.error = csv_error{record.line, "more than " + std::to_string(max_records) + " records"};
                    return content;
                }
                content.records.push_back(std::move(record));
            }
        }
        return content;
    }

private:
    // Consumes one line end (CR LF, LF or CR) at pos_, if there is one.
    bool line_end() {
        if (pos_ < text_.size() && text_[pos_] == '\r') {
            ++pos_;
            if (pos_ < text_.size() && text_[pos_] == '\n') {
                ++pos_;
            }
            ++line_;
            return true;
        }
        if (pos_ < text_.size() && text_[pos_] == '\n') {
            ++pos_;
            ++line_;
            return true;
        }
        return false;
    }

    // A line of blanks only, or a comment: '#' first, not an error value.
    bool skip_comment_or_blank_line(char delimiter) {
        std::size_t look = pos_;
        while (look < text_.size() && is_blank(text_[look], delimiter)) {
            ++look;
        }
        const bool blank = look == text_.size() || text_[look] == '\r' || text_[look] == '\n';
        const bool comment = look < text_.size() && text_[look] == '#' &&
                             !is_spreadsheet_error(leading_token(text_, look));
        if (!blank && !comment) {
            return false;
        }
        pos_ = look;
        while (pos_ < text_.size() && text_[pos_] != '\r' && text_[pos_] != '\n') {
            ++pos_;
        }
        line_end();
        return true;
    }

    std::optional<csv_error> read_record(char delimiter, csv_record& record) {
        record.line = line_;
        const std::size_t start = pos_;
        for (;;) {
            std::string field;
            bool quoted = false;
            while (pos_ < text_.size() && is_blank(text_[pos_], delimiter)) {
                ++pos_;
            }
            if (pos_ < text_.size() && text_[pos_] == '"') {
                quoted = true;
                const int opened_on = line_;
                for (++pos_;; ++pos_) {
                    if (pos_ >= text_.size()) {
                        return csv_error{opened_on, "a quoted field is not closed"};
                    }
                    const char c = text_[pos_];
                    if (c == '"' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
                        field.push_back('"');
                        ++pos_;
                    } else if (c == '"') {
                        ++pos_;
                        break;
                    } else if (c == '\r' || c == '\n') {
                        field.push_back('\n');
                        line_end();
                        --pos_;
                    } else {
                        field.push_back(c);
                    }
                }
                while (pos_ < text_.size() && is_blank(text_[pos_], delimiter)) {
                    ++pos_;
                }
                if (pos_ < text_.size() && text_[pos_] != delimiter && text_[pos_] != '\r' && text_[pos_] != '\n') {
                    return csv_error{line_, "text after the closing quote of field " +
                                                std::to_string(record.fields.size() + 1)};
                }
            } else {
                while (pos_ < text_.size() && text_[pos_] != delimiter && text_[pos_] != '\r' &&
                       text_[pos_] != '\n') {
                    if (text_[pos_] == '\0') {
                        return csv_error{line_, "a NUL byte: this is not a text file"};
                    }
                    field.push_back(text_[pos_++]);
                }
                while (!field.empty() && is_blank(field.back(), delimiter)) {
                    field.pop_back();
                }
            }
            if (pos_ - start > max_record_bytes) {
                return csv_error{record.line, "the line is longer than " + std::to_string(max_record_bytes) +
                                                  " bytes"};
            }
            record.fields.push_back(std::move(field));
            record.quoted.push_back(quoted);
            if (pos_ < text_.size() && text_[pos_] == delimiter) {
                ++pos_;
                continue;
            }
            line_end();
            return std::nullopt;
        }
    }

    const std::string& text_;
    std::size_t pos_;
    int line_ = 1;
};

std::string quoted_text(const std::string& text) { return "'" + text + "'"; }

}  // namespace

bool is_spreadsheet_error(const std::string& text) {
    static const char* const error_values[] = {"#N/A", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!",
                                               "#NULL!", "#GETTING_DATA", "#SPILL!", "#CALC!"};
    for (const char* value : error_values) {
        if (text == value) {
            return true;
        }
    }
    return false;
}

csv_content read_csv(std::FILE* in, char delimiter) {
    std::string text;
    if (auto error = read_all(in, text)) {
        csv_content failed;
        failed.error = error;
        return failed;
    }
    // A Ctrl-Z as the very last byte is the old DOS end-of-file mark; one
    // anywhere else is data (and not a number).
    if (!text.empty() && text.back() == '\x1a') {
        text.pop_back();
    }
    const std::size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    parser reader(text, start);
    if (delimiter == 0) {
        delimiter = reader.detect_delimiter();
    }
    return reader.records(delimiter);
}

std::optional<std::string> parse_real(const std::string& text, bool allow_nonfinite, double& value) {
    if (text.empty()) {
        return "an empty field is not a number";
    }
    if (is_spreadsheet_error(text)) {
        return quoted_text(text) + " is a spreadsheet error value, not a number";
    }
    const char* first = text.data();
    const char* const last = text.data() + text.size();
    if (*first == '+' && text.size() > 1 && first[1] != '-' && first[1] != '+') {
        ++first;
    }
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range && end == last) {
        return quoted_text(text) + " is beyond the range of binary64";
    }
    if (error != std::errc() || end != last) {
        // 1,5 from a spreadsheet set to a decimal comma
        const bool decimal_comma = end != first && *end == ',' && end + 1 != last &&
                                   std::string(end + 1, last).find_first_not_of("0123456789") == std::string::npos;
        return quoted_text(text) + " is not a number" + (decimal_comma ? " (the decimal point is '.')" : "");
    }
    if (!std::isfinite(value) && !allow_nonfinite) {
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
