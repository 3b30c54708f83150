// Marks the one routine a library exports.  Everything else is built with
// hidden visibility; Windows builds take their export names from a
// module-definition file instead.
#pragma once

#if defined(_WIN32)
#define QUARRIX_EXPORT
#else
#define QUARRIX_EXPORT __attribute__((visibility("default")))
#endif
