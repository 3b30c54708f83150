"""How far two-point differences (SciPy's default step for least_squares
and curve_fit: a relative step of sqrt(2^-52)) of RES and of the
mathematics are from the exact derivative with respect to X, which the
gradient gives with its bound.  Prints a row per case:

    python3 tools/fitting_differences.py   (QUARRIX_LIBRARY_DIR: the libraries)
"""
import math
import sys

import quarrix

README = [(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)]
STEP = math.sqrt(2.0 ** -52)


def with_z(z, b=1.0, c=1.0, x=1.0):
    return ((z * b * b * x / (4 * math.sqrt(c))) ** 2, b, c)


# (name, components, w, x, m, k1, k2)
CASES = [
    ("the README's components", README, 1.5, 2.0, 8, 1, 3),
    ("Z about 7.5 at K1", [with_z(7.5), (0.5, 1.0, 1.0)], 1.0, 1.0, 8, 1, 2),
    ("Z about 1, B^2 X / C = 0.25", [with_z(1.0, b=0.5), (0.5, 1.0, 1.0)], 1.0, 1.0, 8, 1, 2),
    ("the README's components", README, 1.5, 2.0, 20, 1, 3),
]


def two_point(f, x):
    h = STEP * max(1.0, abs(x))
    return (f(x + h) - f(x)) / h


def main():
    print("| case | M | RES by differences | the mathematics by differences | the gradient's bound |")
    print("|---|---|---|---|---|")
    for name, components, w, x, m, k1, k2 in CASES:
        exact = quarrix.math_rout_gradient(components, w, x, m, k1, k2)
        res = two_point(lambda v: quarrix.dll_rout(components, w, v, m, k1, k2), x)
        mathematics = two_point(lambda v: quarrix.math_rout(components, w, v, m, k1, k2).value, x)
        print(f"| {name} | {m} | {abs(res / exact.dX - 1):.2g} | {abs(mathematics / exact.dX - 1):.2g} "
              f"| {exact.dX_bound:.2g} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
