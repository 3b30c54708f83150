"""The gradient of the mathematics (Quarrix_math through the Python package)
against derivatives computed independently: central differences of the
literal mpmath evaluation of the formulas (tests/support/mp_model.py) at
150 digits with a relative step of 1e-30, whose own error (the step
squared, and 1e-150 over the step times what the literal sums cancel: 60
digits of them with u = 2e10 at M = 6, where 90 digits were off by 1e-12)
is far below binary64's.
A parameter of a component in the product changes only its coefficient,
and one of a singled-out component only its series, so only those are
evaluated again.  Every derivative must be within its bound of the exact
one, and the bound at most 1e-13 wherever the value's is at most 1e-14 and
the derivative is not near zero against RES / p."""
import math
import multiprocessing
import os
import sys

import mpmath
import numpy
import pytest

# The libraries of this build, where the package looks first.
os.environ["QUARRIX_LIBRARY_DIR"] = os.path.dirname(os.environ["QUARRIX_MATH_LIBRARY"])
sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import quarrix  # noqa: E402
from mp_model import Component, component_with_z  # noqa: E402

DIGITS = 150
STEP = mpmath.mpf("1e-30")
TARGET = 1e-13

OTHER = (0.5, 1.0, 1.0)
README = [(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)]


def corner(z, ratio):
    """A component with Bessel argument Z and B^2 X / C = RATIO (X = 1, C = 1)."""
    return component_with_z(z, b=math.sqrt(ratio), c=1.0)


# (name, components, w, x, m, k1, k2); m None: DLL_ROUT12.
CASES = [
    ("readme rout", README, 1.5, 2.0, 8, 1, 3),
    ("readme rout12", README, None, 2.0, None, None, None),
    ("singled-out Z 12, M 12", [component_with_z(12.0), OTHER], 1.0, 1.0, 12, 1, 2),
    ("singled-out Z 50, M 10", [OTHER, component_with_z(50.0, b=0.7, c=2.0)], -0.5, 1.0, 10, 2, 1),
    ("singled-out Z 20 at both, M 20", [component_with_z(20.0), OTHER], 1.0, 1.0, 20, 1, 1),
    ("B^2 X / C = 0.05, M 10", [corner(3.0, 0.05), OTHER], 1.0, 1.0, 10, 1, 2),
    ("B^2 X / C = 0.01 and 0.1, M 8", [corner(0.5, 0.01), corner(2.0, 0.1), OTHER], -2.0, 1.0, 8, 2, 1),
    ("K1 = K2 in a product, M 12", [component_with_z(10.0), component_with_z(7.5, b=1.2, c=0.6), OTHER], 1.5, 0.8,
     12, 2, 2),
    ("negative B, M 9", [(2.0, -0.7, 1.3), (0.4, 1.1, 0.9), (3.0, -2.0, 0.5)], 0.9, 0.6, 9, 3, 1),
    ("N 101, M 5", [(0.3 + 0.02 * i, 0.6 + 0.01 * i, 0.4 + 0.015 * i) for i in range(101)], 0.7, 1.1, 5, 17, 88),
    ("N 101 rout12, Z 1e-4 .. 4e2",
     [component_with_z(10 ** (-4 + 6.6 * i / 100), b=0.5 + i / 100, c=1.0 + i / 50) for i in range(101)], None, 1.0,
     None, None, None),
    ("rout12 large Z", [component_with_z(1e4), component_with_z(1e6, b=0.3)], None, 1.0, None, None, None),
    # The ends of binary64's range: the same mathematics with tiny and huge
    # parameters, a subnormal A, and X far from 1.
    ("tiny parameters", [(4e-300, 1e-150, 1e-300), (1e-300, 2e-150, 3e-300)], 1e-200, 1.0, 8, 1, 2),
    ("huge parameters", [(4e200, 1e100, 1e200), (1e200, 2e100, 3e200)], 1e250, 1.0, 8, 2, 1),
    ("subnormal A", [(8.3767887e-317, 1.0, 1e10), (1.0, 1.0, 1.0)], None, 1.0, None, None, None),
    ("X 1e-200", [(4.0, 1e100, 1.0), (2.0, 5e99, 1.0)], 1.0, 1e-200, 8, 1, 2),
    ("mixed magnitudes", [(1e-30, 1e-10, 1e-10), (1e40, 1e25, 1e60), (1.0, 1.0, 1.0)], 1.0, 1.0, 6, 3, 1),
]


def shifted(values, k, sign):
    """VALUES with entry K times (1 + SIGN STEP), as mpf."""
    out = [mpmath.mpf(v) for v in values]
    out[k] = out[k] * (1 + sign * STEP)
    return tuple(out)


def series(task):
    """P1FN(0..M) of one component at X: the costly part, run in a pool."""
    abc, x, m = task
    with mpmath.workdps(DIGITS):
        component = Component(*abc, x)
        return [component.p1fn(j) for j in range(m + 1)]


def coefficient(abc, x):
    with mpmath.workdps(DIGITS):
        return Component(*abc, x).coefp0()


def integral(q1, q2, x, m):
    x = mpmath.mpf(x)
    return mpmath.fsum(x ** (k + 1) / (k + 1) * mpmath.fsum(q1[k - j] * q2[j] for j in range(k + 1))
                       for k in range(m + 1))


def series_tasks(case):
    """The series each case needs: (key, task)."""
    name, components, w, x, m, k1, k2 = case
    if m is None:
        return []
    tasks = []
    for k in sorted({k1, k2}):
        abc = components[k - 1]
        tasks.append(((name, k, None, 0), (abc, x, m)))
        for p in range(3):
            for sign in (1, -1):
                tasks.append(((name, k, p, sign), (shifted(abc, p, sign), x, m)))
        for sign in (1, -1):
            tasks.append(((name, k, "X", sign), (abc, mpmath.mpf(x) * (1 + sign * STEP), m)))
    return tasks


def product(components, x, skip):
    return mpmath.fprod(coefficient(abc, x) for i, abc in enumerate(components, 1) if i not in skip)


def exact_gradient(case, lists):
    """RES and its derivatives, {("A", i): ..., "X": ..., "W": ...}."""
    name, components, w, x, m, k1, k2 = case
    with mpmath.workdps(DIGITS):
        skip = () if m is None else (k1, k2)
        x_mp = mpmath.mpf(x)

        def whole(xv, q):
            prod = product(components, xv, skip)
            return prod if m is None else w * prod * integral(q[k1], q[k2], xv, m)

        base = {} if m is None else {k: lists[(name, k, None, 0)] for k in (k1, k2)}
        value = whole(x_mp, base)
        series_part = 1 if m is None else w * integral(base[k1], base[k2], x_mp, m)
        derivatives = {}
        for i, abc in enumerate(components, 1):
            for p, letter in enumerate("ABC"):
                h = 2 * STEP * mpmath.mpf(abc[p])
                if h == 0:
                    continue
                if i in skip:
                    prod = product(components, x_mp, skip)
                    up = {k: lists[(name, k, p, 1)] if k == i else base[k] for k in (k1, k2)}
                    down = {k: lists[(name, k, p, -1)] if k == i else base[k] for k in (k1, k2)}
                    difference = integral(up[k1], up[k2], x_mp, m) - integral(down[k1], down[k2], x_mp, m)
                    derivatives[(letter, i)] = w * prod * difference / h
                else:
                    others = mpmath.fprod(coefficient(c, x_mp) for j, c in enumerate(components, 1)
                                          if j != i and j not in skip)
                    difference = coefficient(shifted(abc, p, 1), x_mp) - coefficient(shifted(abc, p, -1), x_mp)
                    derivatives[(letter, i)] = series_part * others * difference / h
        up = {} if m is None else {k: lists[(name, k, "X", 1)] for k in (k1, k2)}
        down = {} if m is None else {k: lists[(name, k, "X", -1)] for k in (k1, k2)}
        derivatives["X"] = (whole(x_mp * (1 + STEP), up) - whole(x_mp * (1 - STEP), down)) / (2 * STEP * x_mp)
        if m is not None:
            derivatives["W"] = value / w
        return value, derivatives


@pytest.fixture(scope="module")
def exact():
    tasks = [t for case in CASES for t in series_tasks(case)]
    with multiprocessing.Pool(min(len(tasks), os.cpu_count() or 1)) as pool:
        results = pool.map(series, [task for _, task in tasks])
    lists = {key: result for (key, _), result in zip(tasks, results)}
    return {case[0]: exact_gradient(case, lists) for case in CASES}


def ours(case):
    name, components, w, x, m, k1, k2 = case
    if m is None:
        return quarrix.math_rout12_gradient(components, x)
    return quarrix.math_rout_gradient(components, w, x, m, k1, k2)


def checked_entries(case, g):
    """(label, ours, bound, exact scale p) for every derivative."""
    name, components, w, x, m, k1, k2 = case
    entries = []
    for i, abc in enumerate(components, 1):
        for p, letter in enumerate("ABC"):
            d, b = getattr(g, "d" + letter), getattr(g, f"d{letter}_bound")
            entries.append(((letter, i), d[i - 1], b[i - 1], abc[p]))
    entries.append(("X", g.dX, g.dX_bound, x))
    if m is not None:
        entries.append(("W", g.dW, g.dW_bound, w))
    return entries


@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_every_derivative_is_within_its_bound_of_the_exact_one(case, exact):
    value, derivatives = exact[case[0]]
    g = ours(case)
    assert g.value.bound <= 1e-14
    assert float(abs((mpmath.mpf(g.value.value) - value) / value)) <= g.value.bound
    for label, d, bound, p in checked_entries(case, g):
        truth = derivatives.get(label)
        if truth is None:  # a parameter of 0: no central difference
            continue
        if truth == 0:
            assert d == 0 or math.isinf(bound), label
            continue
        error = float(abs((mpmath.mpf(d) - truth) / truth))
        assert error <= bound, (label, d, float(truth), error, bound)
        near_zero = abs(truth * mpmath.mpf(p)) < 1e-3 * abs(value)
        if not near_zero:
            assert bound <= TARGET, (label, bound)


@pytest.mark.parametrize("case", CASES, ids=[c[0] for c in CASES])
def test_the_gradient_s_value_has_the_value_s_bits(case):
    name, components, w, x, m, k1, k2 = case
    g = ours(case)
    alone = quarrix.math_rout12(components, x) if m is None else quarrix.math_rout(components, w, x, m, k1, k2)
    assert (g.value.value, g.value.bound, g.value.correctly_rounded, g.value.bits) == \
        (alone.value, alone.bound, alone.correctly_rounded, alone.bits)


def test_derivatives_without_a_value_are_nan_with_an_infinite_bound():
    # A = 0 is the edge of the domain: the coefficient grows as sqrt(A).
    g = quarrix.math_rout12_gradient([(0.0, 1.0, 1.0), (1.0, 1.0, 1.0)], 1.0)
    assert math.isnan(g.dA[0]) and math.isinf(g.dA_bound[0])
    # The other derivatives of a zero product are exact zeros.
    assert g.value.value == 0.0 and g.dA[1] == 0.0 and g.dA_bound[1] == 0.0
    # Outside the domain every derivative is unbounded.
    for components in ([(-1.0, 1.0, 1.0)], [(1.0, 0.0, 1.0)]):
        g = quarrix.math_rout_gradient(components + [OTHER], 1.0, 1.0, 4, 1, 2)
        fields = list(g.dA) + list(g.dB) + list(g.dC) + [g.dX, g.dW]
        bounds = list(g.dA_bound) + list(g.dB_bound) + list(g.dC_bound) + [g.dX_bound, g.dW_bound]
        assert all(math.isnan(v) for v in fields) and all(math.isinf(b) for b in bounds)
    # M = -1: RES is 0 whatever the parameters, and so is every derivative.
    g = quarrix.math_rout_gradient(README, 1.0, 2.0, -1, 1, 2)
    assert g.value == (0.0, 0.0) and not any(g.dA) and g.dX == 0.0 and g.dW == 0.0


def test_index_rules_are_the_value_s():
    with pytest.raises(ValueError, match="K2 = 4"):
        quarrix.math_rout_gradient(README, 1.0, 2.0, 8, 1, 4)
    with pytest.raises(ValueError, match="101"):
        quarrix.math_rout12_gradient([OTHER] * 102, 1.0)


def test_many_forms_equal_the_single_calls_and_lay_out_a_jacobian():
    sets = numpy.array([README, [(2.0, 0.5, 1.0), (1.0, -1.0, 3.0), (0.2, 2.0, 0.7)]])
    xs = numpy.array([[0.5], [2.0], [7.0]])  # broadcast with the two sets: shape (3, 2)
    many = quarrix.math_rout_gradient_many(sets, 1.5, xs, 6, 1, 3, threads=2)
    assert many.value.shape == (3, 2) and many.d_components.shape == (3, 2, 3, 3)
    jacobian = many.jacobian()
    assert jacobian.shape == (6, 9)
    for row, (ix, s) in enumerate((ix, s) for ix in range(3) for s in range(2)):
        g = quarrix.math_rout_gradient([tuple(r) for r in sets[s]], 1.5, float(xs[ix, 0]), 6, 1, 3)
        assert many.value[ix, s] == g.value.value and many.d_x[ix, s] == g.dX and many.d_w[ix, s] == g.dW
        assert many.bound[ix, s] == g.value.bound and many.d_x_bound[ix, s] == g.dX_bound
        assert many.d_w_bound[ix, s] == g.dW_bound
        assert list(jacobian[row]) == list(g.jacobian_row())
        for k, bounds in enumerate((g.dA_bound, g.dB_bound, g.dC_bound)):
            assert list(many.d_components_bound[ix, s, :, k]) == list(bounds)
    many12 = quarrix.math_rout12_gradient_many(README, [1.0, 3.0])
    g = quarrix.math_rout12_gradient(README, 3.0)
    assert many12.value[1] == g.value.value and list(many12.jacobian()[1]) == list(g.jacobian_row())
    assert not many12.d_w.any()
    assert many12.bound[1] == g.value.bound and many12.d_x_bound[1] == g.dX_bound
    # One native call per block: the index rules are the single calls'.
    with pytest.raises(ValueError, match="K2 = 4 names a component that was not given"):
        quarrix.math_rout_gradient_many(sets, 1.5, xs, 6, 1, 4)
