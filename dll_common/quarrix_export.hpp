// Marks the one routine a library exports.  Everything else is built with
// hidden visibility; Windows builds take their export names from a
// module-definition file instead.  A 32-bit Windows host may call with the
// stack aligned to 4 bytes only, so there the routine realigns it for the
// SSE2 code inside.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define QUARRIX_EXPORT __attribute__((force_align_arg_pointer))
#elif defined(_WIN32)
#define QUARRIX_EXPORT
#else
#define QUARRIX_EXPORT __attribute__((visibility("default")))
#endif
