/* A host that includes the headers and links an import library made from
 * the shipped module-definition files, as a user of GNU or LLVM dlltool
 * makes it: prints DLL_ROUT12 and DLL_ROUT of the README's call. */
#include <stdio.h>

#include "quarrix/Quarrix1_2.h"
#include "quarrix/Quarrix1_3.h"

int main(void) {
    int32_t n = 3, m = 8, k1 = 1, k2 = 3;
    double a[101] = {1.0, 25.0, 0.5}, b[101] = {1.0, 1.0, 0.8}, c[101] = {1.0, 1.0, 2.0};
    double w = 1.5, x = 2.0, res12 = 0.0, res = 0.0;
    DLL_ROUT12(&n, a, b, c, &x, NULL, &res12);
    DLL_ROUT(&n, a, b, c, &w, &x, &m, &k1, &k2, &res);
    printf("%.17g %.17g\n", res12, res);
    return 0;
}
