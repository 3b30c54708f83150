// quarrix-eval's batch input read as a stream of pieces: for every piece
// size from 1 byte up, the records and errors are those of the whole text
// (the comparison is csv_stream_check.hpp's, which the fuzz target runs on
// random texts).
#include <gtest/gtest.h>

#include <string>

#include "csv_stream_check.hpp"

namespace {

using namespace quarrix::cli;

// The name appears only in the failure message. The text is a std::string so that it can hold NUL
// bytes, and a dialect of {} is value-initialized, its members zero or their defaults.
struct stream_case {
    const char* name;
    std::string text;
    csv_dialect dialect;
};

// A literal with NUL bytes needs its length stated or the NUL appended, since construction from a
// plain literal stops at the first one. The UTF-16 text is 18 bytes: a 2-byte mark and 8 units.
// Its literal is split before "1" and "2" because \0 followed by such a digit would be one octal
// escape.
const stream_case cases[] = {
    {"plain LF", "X,A1,B1,C1\n1,2,3,4\n5,6,7,8\n", {}},
    {"CR LF split anywhere", "X,A1\r\n1,2\r\n3,4\r\n", {}},
    {"old Mac CR", "X,A1\r1,2\r3,4", {}},
    {"a quoted field across lines", "X,A1\n\"1\n2\",3\n\"a\"\"b\",4\n", {}},
    {"comments before the first number, a label after", "# a note\n#x\nX,A1\n1,2\n#1,5\n", {}},
    {"blank and empty records", "X,A1\n\n ,\n1,2\n\t\n", {}},
    {"a byte-order mark and no final line end", "\xEF\xBB\xBFX,A1\n1,2", {}},
    {"semicolons detected", "X;A1;B1\n1;2;3\n", {}},
    {"a tab after a long first line", "# c\nX,A1,B1,C1,W,M,K1,K2\tQ\n1,2\n", {}},
    {"a quote in the first line that the delimiter's search follows over lines", "AB\"x\n1,2;3\n\"4;5\n6;7\n", {}},
    {"decimal commas", "X;A1\n1,5;2,25\n", {0, true}},
    {"an unclosed quote at the end", "X,A1\n1,\"2\n", {}},
    {"text after a closing quote", "X,A1\n1,\"2\"x\n", {}},
    {"a NUL byte late", std::string("X,A1\n1,2\n3,") + '\0' + "\n", {}},
    {"a Ctrl-Z at the end", "X,A1\n1,2\n\x1a", {}},
    {"a Ctrl-Z right after a closing quote at the end", "X,A1\n1,\"2\n3\"\x1a", {}},
    {"UTF-16 LE", std::string("\xFF\xFEX\0,\0A\0\n\0" "1\0,\0" "2\0\n\0", 18), {}},
};

TEST(CsvStream, EveryPieceSizeReadsAsTheWholeText) {
    for (const stream_case& c : cases) {
        // Size 1 parts every pair of bytes, such as CR from LF or a doubled quote; the last sizes
        // exceed the text, so it arrives in one piece.
        for (std::size_t piece = 1; piece <= c.text.size() + 2; ++piece) {
            EXPECT_TRUE(stream_reads_as_document(c.text, c.dialect, piece)) << c.name << ", pieces of " << piece;
        }
    }
}

TEST(CsvStream, ManyRecordsOverManyPieces) {
    std::string text = "X,A1,B1,C1\r\n";
    // Records grow from 17 bytes (i = 0) to 23 (i = 2999), so piece ends fall at varying places in
    // them.
    for (int i = 0; i < 3000; ++i) {
        text += std::to_string(i) + ",\"" + std::to_string(i % 7) + "\",1.5e-3, " + std::to_string(i * 3) + "\r\n";
    }
    // At 7 bytes each data record spans three pieces or more; at 4096 one piece holds over 170
    // records.
    for (const std::size_t piece : {7u, 64u, 1000u, 4096u}) {
        EXPECT_TRUE(stream_reads_as_document(text, {}, piece)) << piece;
    }
}

}  // namespace
