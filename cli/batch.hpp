// --batch: one evaluation per record of a sheet whose first record names
// the columns, the records evaluated a chunk at a time on several threads
// and printed in input order.
#pragma once

#include "csv_reader.hpp"
#include "options.hpp"

namespace quarrix::cli {

// Evaluates every record of DOCUMENT through the routine at ADDRESS and
// prints "line,RES" rows; a bad record is named on standard error, and any
// makes the program end with status 1 after all are printed.
void evaluate_batch(const options& o, const csv_document& document, void (*address)(void));

}  // namespace quarrix::cli
