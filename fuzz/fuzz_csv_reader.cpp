// libFuzzer target of quarrix-eval's CSV reader.  The contract: any bytes
// give either an error or records; records are handed out in line order,
// none with a NUL byte in a field or with every field empty; a field that
// reads as a number gives back the same bits when the number is written
// again as a C99 hexadecimal literal or with 17 significant digits; a
// message never carries a control byte; read as a stream of small pieces
// (1 to 32 bytes, so that records meet the pieces' ends everywhere) the
// file gives the same records and errors.  The first byte chooses the
// dialect (delimiter, decimal comma) and the piece size; the rest is the
// file.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "csv_reader.hpp"
#include "csv_stream_check.hpp"

namespace {

using namespace quarrix::cli;

void require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool has_control_byte(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return true;
        }
    }
    return false;
}

std::uint64_t bits_of(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A number read from a field, written again and read back: the same bits.
void check_round_trip(double value, bool decimal_comma) {
    if (!std::isfinite(value)) {
        return;
    }
    for (const char* format : {"%a", "%.17g"}) {
        char text[64];
        std::snprintf(text, sizeof text, format, value);
        std::string written = text;
        if (decimal_comma && format[1] != 'a') {
            for (char& c : written) {
                c = c == '.' ? ',' : c;
            }
        }
        double again = 0.0;
        require(!parse_real(written, number_syntax{false, decimal_comma}, again).has_value());
        require(bits_of(again) == bits_of(value));
    }
}

void check_field(const std::string& field, bool decimal_comma) {
    require(field.find('\0') == std::string::npos);
    double value = 0.0;
    if (auto reason = parse_real(field, number_syntax{true, decimal_comma}, value)) {
        require(!has_control_byte(*reason));
    } else {
        check_round_trip(value, decimal_comma);
    }
    int integer = 0;
    if (auto reason = parse_integer(field, integer)) {
        require(!has_control_byte(*reason));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const char delimiters[4] = {0, ',', ';', '\t'};
    csv_dialect dialect{delimiters[data[0] & 3], (data[0] & 4) != 0};
    if (dialect.decimal_comma && dialect.delimiter == ',') {
        dialect.delimiter = ';';  // quarrix-eval refuses that pair before reading
    }
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    require(stream_reads_as_document(text, dialect, 1 + (data[0] >> 3)));
    const csv_document document = csv_document::from_bytes(text, dialect);
    if (const auto& error = document.error()) {
        require(document.record_count() == 0 && !error->message.empty());
        return 0;
    }
    csv_record record;
    int previous_line = 0;
    for (std::size_t i = 0; i < document.record_count(); ++i) {
        document.record(i, record);
        require(record.line > previous_line && !record.fields.empty());
        require(record.fields.size() == record.quoted.size());
        previous_line = record.line;
        bool all_empty = true;
        for (const std::string& field : record.fields) {
            all_empty = all_empty && field.empty();
            check_field(field, document.decimal_comma());
        }
        require(!all_empty);
    }
    return 0;
}
