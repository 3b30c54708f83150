"""Reach: a certified value of DLL_ROUT's mathematics at every Bessel
argument Z up to binary64's end, for every M, at ratios r = sqrt(A)/sqrt(C)
at and near 1, where the binomial sums G of the series cancel by about
(2 sqrt Z)^NN (beyond 256 bits from Z of about 1e5 at M = 20).  The map
(M x r x Z) must be certified in every cell; on its part up to Z = 1e15
the values and the derivatives are checked against mpmath, with G summed
term by term at a precision above its cancellation (mp_series)."""
import math
import os
import sys

import mpmath
import pytest

sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import quarrix  # noqa: E402
import mp_series  # noqa: E402

MATH = os.environ["QUARRIX_MATH_LIBRARY"]

ORDERS = (0, 1, 5, 10, 15, 20)
RATIOS = (1.0, 1.0 + 2.0 ** -52, 1.0 - 1e-9, 1.0 - 1e-6, 1.0 + 1e-4, 0.99, 1.01, 0.9, 1.5)
ARGUMENTS = (10.0, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e10, 1e12, 1e15, 1e20, 1e50, 1e100, 1e200, 1e300)


def component(z, r):
    """(A, 1, C) with sqrt(A)/sqrt(C) = r (as binary64 gives it) and Bessel argument near Z (X = 1)."""
    c = z / (4.0 * r)
    return (r * r * c, 1.0, c)


def certified(result):
    """A value within 1e-14 and proven correctly rounded; or, where the
    mathematics lies beyond binary64's range (away from r = 1 the series
    grows like (delta^2 Z)^NN), the infinity it rounds to, proven so."""
    if math.isinf(result.value):
        return result.correctly_rounded
    return result.bound <= 1e-14 and result.correctly_rounded and result.value != 0


def test_the_reach_map_is_certified_in_every_cell():
    worst = {}
    failures = []
    for m in ORDERS:
        for z in ARGUMENTS:
            for r in RATIOS:
                abc = component(z, r)
                result = quarrix.math_rout([abc], 1.0, 1.0, m, 1, 1, library=MATH)
                if not certified(result):
                    failures.append((m, z, r, result))
                if math.isfinite(result.value):
                    worst[(m, z)] = max(worst.get((m, z), 0.0), result.bound)
    print("\nworst relative bound over r, by M (rows) and Z (columns):")
    print("M    " + " ".join(f"{z:8.0e}" for z in ARGUMENTS))
    for m in ORDERS:
        print(f"{m:<4} " + " ".join(f"{worst.get((m, z), math.nan):8.1e}" for z in ARGUMENTS))
    assert not failures, failures[:5]


REFERENCE_CASES = [(z, r, m) for z in (1e3, 1e5, 1e7, 1e9, 1e12, 1e15)
                   for r in (1.0, 1.0 - 1e-9, 1.0 + 1e-6, 0.999, 1.01) for m in (0, 5, 20)]


@pytest.mark.parametrize("z,r,m", REFERENCE_CASES)
def test_values_at_large_z_are_within_their_bound_and_correctly_rounded(z, r, m):
    a, b, c = component(z, r)
    result = quarrix.math_rout([(a, b, c)], 1.0, 1.0, m, 1, 1, library=MATH)
    exact = mp_series.dll_rout_one_component(a, b, c, 1.0, 1.0, m)
    error = abs((mpmath.mpf(result.value) - exact) / exact)
    assert error <= result.bound
    if result.correctly_rounded:
        assert result.value == float(exact)


@pytest.mark.parametrize("z,r,m", [(1e3, 1.0, 20), (1e6, 1.0, 20), (1e7, 1.0, 20), (1e9, 1.0 - 1e-6, 11),
                                   (3e4, 1.01, 20), (1e12, 0.999, 5), (1e15, 1.0, 3)])
def test_derivatives_at_large_z_are_within_their_bounds(z, r, m):
    step = mpmath.mpf("1e-40")
    base = component(z, r) + (1.0, 1.0)  # A, B, C, W, X
    g = quarrix.math_rout_gradient([base[:3]], 1.0, 1.0, m, 1, 1, library=MATH)
    ours = [(g.dA[0], g.dA_bound[0]), (g.dB[0], g.dB_bound[0]), (g.dC[0], g.dC_bound[0]), (g.dW, g.dW_bound),
            (g.dX, g.dX_bound)]
    with mpmath.workdps(110):
        for i, (value, bound) in enumerate(ours):
            up = [mpmath.mpf(v) for v in base]
            down = list(up)
            up[i] *= 1 + step
            down[i] *= 1 - step
            exact = (mp_series.dll_rout_one_component(*up, m) - mp_series.dll_rout_one_component(*down, m)) / (
                2 * step * base[i])
            assert bound <= 1e-14, ("ABCWX"[i], bound)
            assert abs((value - exact) / exact) <= bound, "ABCWX"[i]
