"""Where the mathematics is exactly 0 the evaluator gives 0, never NaN: its
interval then holds zero, so there is no relative bound (inf), and the
absolute bound is the one it gives, never below |exact|.  One ulp away
the value is finite and within its relative bound.  The same for the
derivatives, and on a grid of powers of two no in-domain value is NaN."""
import itertools
import math
import os
import sys

import mpmath

sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import quarrix  # noqa: E402
from mp_model import mp_dll_rout  # noqa: E402

MATH = os.environ["QUARRIX_MATH_LIBRARY"]
ZERO_AT_8 = [(1.0, 1.0, 1.0), (0.5, 2.0, 3.0)]  # W = 1, M = 1, K1 = K2 = 1: exactly 0 at X = 8


def test_an_exact_zero_is_zero_with_an_absolute_bound():
    r = quarrix.math_rout(ZERO_AT_8, 1.0, 8.0, 1, 1, 1, library=MATH)
    assert (r.value, r.bound, r.correctly_rounded) == (0.0, math.inf, False)
    assert 0.0 < r.absolute_bound < 1e-50
    exact = mp_dll_rout(ZERO_AT_8, 1.0, 8.0, 1, 1, 1)
    assert abs(exact) <= r.absolute_bound
    # One ulp away: a value, within its relative bound, and the absolute one holds too.
    x = math.nextafter(8.0, 9.0)
    near = quarrix.math_rout(ZERO_AT_8, 1.0, x, 1, 1, 1, library=MATH)
    exact = mp_dll_rout(ZERO_AT_8, 1.0, x, 1, 1, 1)
    assert near.bound < 1e-14 and abs((mpmath.mpf(near.value) - exact) / exact) <= near.bound
    assert abs(mpmath.mpf(near.value) - exact) <= near.absolute_bound


def test_a_derivative_that_is_zero_is_zero_with_an_absolute_bound():
    """At X = 8 the value is 0, so are its derivatives in W and in the other
    component's parameters; at X = 4 the derivative in C1 is exactly 0."""
    g = quarrix.math_rout_gradient(ZERO_AT_8, 1.0, 8.0, 1, 1, 1, library=MATH)
    for value, bound, absolute in ((g.dW, g.dW_bound, g.dW_absolute_bound),
                                   (g.dA[1], g.dA_bound[1], g.dA_absolute_bound[1])):
        assert (value, bound) == (0.0, math.inf) and 0.0 < absolute < 1e-50
    g = quarrix.math_rout_gradient(ZERO_AT_8, 1.0, 4.0, 1, 1, 1, library=MATH)
    assert (g.dC[0], g.dC_bound[0]) == (0.0, math.inf) and 0.0 < g.dC_absolute_bound[0] < 1e-40
    assert not any(math.isnan(v) for v in (*g.dA, *g.dB, *g.dC, g.dX, g.dW))


def test_no_value_in_the_domain_is_nan_on_a_grid_of_powers_of_two():
    """Component 1 over {1/2, 1, 2}^3 with the second fixed, X over 1/2..8,
    M = 0..2: every value is a number; each 0 without a relative bound has
    an absolute bound that holds against mpmath."""
    zeros = 0
    for (a, b, c), x, m in itertools.product(itertools.product((0.5, 1.0, 2.0), repeat=3), (0.5, 1.0, 2.0, 4.0, 8.0),
                                              (0, 1, 2)):
        components = [(a, b, c), (0.5, 2.0, 3.0)]
        r = quarrix.math_rout(components, 1.0, x, m, 1, 1, library=MATH)
        assert not math.isnan(r.value), (components, x, m)
        if math.isinf(r.bound):
            zeros += 1
            assert r.value == 0.0 and abs(mp_dll_rout(components, 1.0, x, m, 1, 1)) <= r.absolute_bound
        g = quarrix.math_rout_gradient(components, 1.0, x, m, 1, 1, library=MATH)
        derivatives = [*g.dA, *g.dB, *g.dC, g.dX, g.dW]
        assert not any(math.isnan(v) for v in derivatives), (components, x, m, derivatives)
    assert zeros >= 1  # the exact zero at X = 8 is on the grid
