// Which library quarrix-eval loads: --library names a file (a bare name is
// the file in the working directory); without it, the library is looked
// for in $QUARRIX_LIBRARY_DIR, beside the program, then through the run
// path, never in the working directory.
#pragma once

#include <string>

#include "options.hpp"

namespace quarrix::cli {

// The library of the routine O names; a library that cannot be loaded ends
// the program with a message naming what was tried.
void* load_library(const options& o);

// The file the search without --library would load for DLL_ROUT
// (CONVOLUTION) or DLL_ROUT12: its path, a bare name for the system's
// search, or why there is none (for --version).
std::string library_that_loads(bool convolution);

}  // namespace quarrix::cli
