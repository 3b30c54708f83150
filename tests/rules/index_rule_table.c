/* The host-side index rule of quarrix_index_rule.h over a grid of N, M, K1
 * and K2 around every limit, one line "N M K1 K2 rout12 rout" each (the
 * problem codes), for the tests that hold the Python and VBA modules'
 * checks to it. */
#include <stdio.h>

#include "quarrix/quarrix_index_rule.h"

int main(void) {
    static const int ns[] = {0, 1, 2, 3, 100, 101, 102};
    static const int ms[] = {-2, -1, 0, 1, 19, 20, 21};
    static const int ks[] = {-1, 0, 1, 2, 3, 100, 101, 102};
    for (unsigned a = 0; a < sizeof ns / sizeof ns[0]; ++a) {
        for (unsigned b = 0; b < sizeof ms / sizeof ms[0]; ++b) {
            for (unsigned c = 0; c < sizeof ks / sizeof ks[0]; ++c) {
                for (unsigned d = 0; d < sizeof ks / sizeof ks[0]; ++d) {
                    printf("%d %d %d %d %d %d\n", ns[a], ms[b], ks[c], ks[d], (int)quarrix_rout12_index_problem(ns[a]),
                           (int)quarrix_rout_index_problem(ns[a], ms[b], ks[c], ks[d]));
                }
            }
        }
    }
    return 0;
}
