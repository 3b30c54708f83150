// Whether reading TEXT as a stream of pieces of PIECE_BYTES gives what
// reading it whole gives: the same records (line, fields, quoting) in the
// same order, and an error exactly where the whole text has one (the
// messages may differ: the whole text is checked for NUL bytes first, a
// stream as it meets them; and a stream hands out the pieces before the
// one with the error).  For the tests and the fuzz target of the
// reader; tmpfile() holds the text as a file would.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "csv_reader.hpp"

namespace quarrix::cli {

inline bool stream_reads_as_document(const std::string& text, csv_dialect dialect, std::size_t piece_bytes) {
    const csv_document whole = csv_document::from_bytes(text, dialect);
    std::FILE* file = std::tmpfile();
    if (file == nullptr) {
        return false;  // no file to read from: the check cannot be made, and says so
    }
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
    csv_stream stream(file, dialect, piece_bytes);
    csv_document piece;
    csv_record expected, got;
    std::size_t index = 0;
    bool same = true, stream_failed = false;
    while (same && stream.next(piece)) {
        if (piece.error()) {
            stream_failed = true;
            break;
        }
        if (whole.error()) {
            continue;  // a stream hands out the pieces before its error; the whole text none
        }
        for (std::size_t i = 0; i < piece.record_count() && same; ++i, ++index) {
            piece.record(i, got);
            if (index >= whole.record_count()) {
                same = false;
                break;
            }
            whole.record(index, expected);
            same = got.line == expected.line && got.fields == expected.fields && got.quoted == expected.quoted;
        }
    }
    std::fclose(file);
    if (whole.error() || stream_failed) {
        return same && whole.error().has_value() == stream_failed;
    }
    return same && index == whole.record_count();
}

}  // namespace quarrix::cli
