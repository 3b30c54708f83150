/* The limits of the routines' arguments, as hosts and tools need them.
 *
 * The component arrays A, B and C hold components 1..QUARRIX_MAX_COMPONENTS
 * (component i at element i-1 in C), so N may be at most that; DLL_ROUT's
 * series tables Q1 and Q2 hold orders 0..QUARRIX_MAX_ORDER, so M may be at
 * most that.  A call beyond either is an index error: it writes one line to
 * standard error and leaves RES as it was. */
#ifndef QUARRIX_LIMITS_H
#define QUARRIX_LIMITS_H

#define QUARRIX_MAX_COMPONENTS 101
#define QUARRIX_MAX_ORDER 20

#endif
