/* Calling convention of the Quarrix exports.
 *
 * 32-bit Windows hosts call the routines with the standard (stdcall)
 * convention, under which the routine removes its arguments from the stack;
 * everywhere else the platform's default C convention applies. */
#ifndef QUARRIX_CALL_H
#define QUARRIX_CALL_H

#ifndef QUARRIX_CALL
#if defined(_WIN32) && !defined(_WIN64)
#define QUARRIX_CALL __stdcall
#else
#define QUARRIX_CALL
#endif
#endif

#endif
