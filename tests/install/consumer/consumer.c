/* A C program of a library user, linked against the installed libraries:
 * calls both routines and checks RES against the values they must give. */
#include <stdio.h>
#include <string.h>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"

static int same_bits(double a, double b) { return memcmp(&a, &b, sizeof a) == 0; }

int main(void) {
    double A[101] = {1.0, 25.0, 0.5}, B[101] = {1.0, 1.0, 0.8}, C[101] = {1.0, 1.0, 2.0};
    int32_t none = 0, n = 3, m = 8, k1 = 1, k2 = 3, negative = -1;
    double w = 1.5, x = 2.0, product = -1.0, empty = -1.0, series = -1.0, zero = -1.0;
    DLL_ROUT12(&none, A, B, C, &x, NULL, &empty);  /* no components: exactly 1 */
    DLL_ROUT12(&n, A, B, C, &x, NULL, &product);
    DLL_ROUT(&n, A, B, C, &w, &x, &negative, &k1, &k2, &zero);  /* M < 0: exactly +0 */
    DLL_ROUT(&n, A, B, C, &w, &x, &m, &k1, &k2, &series);
    printf("DLL_ROUT12 = %.17g\nDLL_ROUT = %.17g\n", product, series);
    /* The values of the README's example, to the bit. */
    if (!same_bits(empty, 1.0) || !same_bits(zero, 0.0) || !same_bits(product, 0.3996421194857192) ||
        !same_bits(series, 24.626541272352096)) {
        fprintf(stderr, "consumer: unexpected results\n");
        return 1;
    }
    return 0;
}
