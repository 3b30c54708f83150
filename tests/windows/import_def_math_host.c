/* A host of Quarrix_math linked against an import library made from the
 * shipped .def: the C interface (cdecl) and a by-reference call (stdcall on
 * 32-bit), as the header declares them; prints the README's values. */
#include <stdio.h>

#include "quarrix/quarrix_math.h"

int main(void) {
    const double a[3] = {1.0, 25.0, 0.5}, b[3] = {1.0, 1.0, 0.8}, c[3] = {1.0, 1.0, 2.0};
    const int32_t n = 3, m = 8, k1 = 1, k2 = 3, parameter = QUARRIX_MATH_WITH_RESPECT_TO_W, component = 0;
    const double w = 1.5, x = 2.0;
    quarrix_math_certified_result r;
    double derivative = 0.0, bound = 0.0;
    if (quarrix_math_certify_dll_rout(n, a, b, c, w, x, m, k1, k2, &r) != QUARRIX_MATH_OK ||
        quarrix_math_by_reference_rout_derivative(&n, a, b, c, &w, &x, &m, &k1, &k2, &parameter, &component,
                                                  &derivative, &bound) != QUARRIX_MATH_OK) {
        return 1;
    }
    printf("%s %.17g %.17g\n", quarrix_math_version(), r.value, derivative);
    return 0;
}
