// --batch: one evaluation per record of a sheet whose first record names
// the columns, the records evaluated in units of consecutive rows on a
// pool of threads while one reads ahead, and printed in input order.
#pragma once

#include "csv_reader.hpp"
#include "options.hpp"

namespace quarrix::cli {

// A batch's input, read a piece at a time in bounded memory whatever its
// size.  A file that can seek is read through and checked whole first (a
// syntax error anywhere stops the run before the first row) and then read
// again from where it started; a pipe, which cannot be read twice and may
// not end, is evaluated as it is read: a syntax error stops it there, the
// rows before it printed, with the error's message and status 1.
struct checked_batch_input {
    std::FILE* source = nullptr;
    long start = 0;            // where the second reading starts
    bool checked = false;      // a file, checked whole; false: a pipe
    csv_dialect dialect;
    std::size_t records = 0;   // checked: the records, the header included
    csv_record header;         // checked: the first record
    std::vector<csv_stream::bytes_read> pieces;  // checked: what had been read after each piece
};

// The first reading of IN where it can be read twice (the run ends with
// the error's message if the input has one).
checked_batch_input check_batch_input(const options& o, std::FILE* in);

// Evaluates every record of INPUT but the header through the routine at
// ADDRESS and prints "line,RES" rows; a bad record is named on standard
// error, and any makes the program end with status 1 after all are
// printed.
void evaluate_batch(const options& o, checked_batch_input& input, void (*address)(void));

}  // namespace quarrix::cli
