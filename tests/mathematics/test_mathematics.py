"""The evaluator of the mathematics (Quarrix_math, through the Python
package) against an independent evaluation of the same formulas in mpmath
(60 digits, literal nested sums, mpmath's Bessel functions): on a table of
hard calls the value must be within 1e-14 relative and within its own
bound.  Then: the bound holds on a random sweep against the 100-digit
reference, out-of-domain and index errors, the _many forms, and the verdicts
of quarrix-eval --error, which the evaluator decides."""
import math
import multiprocessing
import os
import subprocess
import sys

import mpmath
import pytest

sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import quarrix  # noqa: E402
from mp_model import component_with_z, mp_dll_rout, mp_dll_rout12  # noqa: E402

MATH = os.environ["QUARRIX_MATH_LIBRARY"]
EVAL = os.environ["QUARRIX_EVAL"]
LIB_DIR = os.path.dirname(os.environ["QUARRIX1_3_LIBRARY"])
REFERENCE = os.path.join(LIB_DIR, "libQuarrix_reference.so")
TARGET = 1e-14


def ulps_from(value, steps):
    for _ in range(abs(steps)):
        value = math.nextafter(value, math.inf if steps > 0 else -math.inf)
    return value


def corner(z, ratio):
    """A component with Bessel argument Z and B^2 X / C = RATIO (X = 1, C = 1)."""
    return component_with_z(z, b=math.sqrt(ratio), c=1.0)


OTHER = (0.5, 1.0, 1.0)
# (components, w, x, m, k1, k2): the hard calls of DLL_ROUT.
ROUT_CASES = [
    ([component_with_z(9.9), OTHER], 1.0, 1.0, 20, 1, 2),
    ([component_with_z(12.0), OTHER], 1.0, 1.0, 20, 1, 2),
    ([component_with_z(20.0), OTHER], 1.0, 1.0, 20, 1, 2),
    ([component_with_z(50.0), OTHER], 1.0, 1.0, 20, 1, 2),
    ([corner(1.0, 0.1), OTHER], 1.0, 1.0, 20, 1, 2),
    ([corner(3.0, 0.05), OTHER], 1.0, 1.0, 10, 1, 2),
    ([corner(0.5, 0.01), corner(2.0, 0.1)], -2.0, 1.0, 16, 2, 1),
    ([component_with_z(3.75), component_with_z(ulps_from(3.75, -2))], 1.0, 1.0, 8, 1, 2),
    ([component_with_z(ulps_from(10.0, 1)), component_with_z(ulps_from(10.0, -3))], 1.0, 1.0, 8, 1, 2),
    ([component_with_z(10.0), component_with_z(7.5, b=1.2, c=0.6), OTHER], 1.5, 0.8, 12, 2, 2),
    ([(0.3 + 0.02 * i, 0.6 + 0.01 * i, 0.4 + 0.015 * i) for i in range(101)], 0.7, 1.1, 5, 17, 88),
]
# (components, x): DLL_ROUT12 with N up to 101 and Z from 1e-4 to far above 400.
ROUT12_CASES = [([component_with_z(z), OTHER], 1.0) for z in (1e-4, 0.3, 3.75, 9.999, 10.0, 47.0, 400.0, 1e4, 1e6)] + [
    ([component_with_z(10 ** (-4 + 6.6 * i / 100), b=0.5 + i / 100, c=1.0 + i / 50) for i in range(101)], 1.0),
]


def exact_rout(case):
    components, w, x, m, k1, k2 = case
    return mp_dll_rout(components, w, x, m, k1, k2)


@pytest.fixture(scope="module")
def exact_values():
    """The mpmath values of both tables, in parallel (each call at M = 20
    takes tens of seconds in mpmath)."""
    with multiprocessing.Pool(min(len(ROUT_CASES), os.cpu_count() or 1)) as pool:
        rout = pool.map(exact_rout, ROUT_CASES)
    rout12 = [mp_dll_rout12(components, x) for components, x in ROUT12_CASES]
    return rout, rout12


def relative_error(value, exact):
    return float(abs((mpmath.mpf(value) - exact) / exact)) if exact != 0 else abs(value)


def test_hard_calls_of_dll_rout_are_right_to_1e14_and_within_their_bound(exact_values):
    failures = []
    for case, exact in zip(ROUT_CASES, exact_values[0]):
        components, w, x, m, k1, k2 = case
        value, bound = quarrix.math_rout(components, w, x, m, k1, k2, library=MATH)
        error = relative_error(value, exact)
        if not (error <= TARGET and error <= bound <= TARGET):
            failures.append(f"M={m} K1={k1} K2={k2} {components[:2]}: error {error:.2g}, bound {bound:.2g}")
    assert not failures, "\n".join(failures)


def test_dll_rout12_over_n_and_z_is_right_to_1e14_and_within_its_bound(exact_values):
    failures = []
    for (components, x), exact in zip(ROUT12_CASES, exact_values[1]):
        value, bound = quarrix.math_rout12(components, x, library=MATH)
        error = relative_error(value, exact)
        if not (error <= TARGET and error <= bound <= TARGET):
            failures.append(f"N={len(components)} {components[0]}: error {error:.2g}, bound {bound:.2g}")
    assert not failures, "\n".join(failures)


def test_bound_holds_on_a_random_sweep_against_the_reference():
    """Random calls at low order (where the 100-digit reference is quick):
    never an error above the bound, and every bound within the target."""
    import random

    rng = random.Random(20261225)
    library = quarrix.load(os.environ["QUARRIX1_3_LIBRARY"])
    worst = 0.0
    for _ in range(60):
        components = [(rng.uniform(0.01, 30.0), rng.uniform(0.2, 3.0) * rng.choice((1, -1)), rng.uniform(0.01, 5.0))
                      for _ in range(rng.randint(2, 4))]
        w, x, m = rng.uniform(-2, 2), rng.uniform(0.05, 4.0), rng.randint(0, 6)
        k1, k2 = rng.randint(1, len(components)), rng.randint(1, len(components))
        value, bound = quarrix.math_rout(components, w, x, m, k1, k2, library=MATH)
        exact = quarrix.accuracy(components, x=x, w=w, m=m, k1=k1, k2=k2, reference_library=REFERENCE,
                                 library=library)
        error = relative_error(value, mpmath.mpf(exact["mathematics_text"]))
        assert error <= bound <= TARGET, (components, w, x, m, k1, k2, error, bound)
        worst = max(worst, error / bound)
    assert worst <= 1.0


@pytest.mark.parametrize("component", [(-1.0, 1.0, 1.0), (1.0, 0.0, 1.0), (1.0, 1.0, -2.0), (math.nan, 1.0, 1.0),
                                       (1.0, math.inf, 1.0)])
def test_outside_the_domain_the_value_is_nan_with_an_infinite_bound(component):
    for value, bound in (quarrix.math_rout12([component, OTHER], 1.0, library=MATH),
                         quarrix.math_rout([OTHER, component], 1.0, 1.0, 3, 1, 2, library=MATH)):
        assert math.isnan(value) and bound == math.inf


def test_exact_zeros_and_the_empty_sum():
    # A = 0 or C = 0 gives a zero coefficient, exactly; M = -1 an empty sum.
    assert quarrix.math_rout12([(0.0, 1.0, 1.0), OTHER], 1.0, library=MATH) == (0.0, 0.0)
    assert quarrix.math_rout12([(1.0, 1.0, 0.0), OTHER], 1.0, library=MATH) == (0.0, 0.0)
    assert quarrix.math_rout([OTHER, OTHER], 1.0, 1.0, -1, 1, 2, library=MATH) == (0.0, 0.0)
    assert quarrix.math_rout([OTHER, OTHER], 0.0, 1.0, 4, 1, 2, library=MATH) == (0.0, 0.0)
    # A singled-out component with C = 0 has no finite series.
    value, bound = quarrix.math_rout([(1.0, 1.0, 0.0), OTHER], 1.0, 1.0, 2, 1, 2, library=MATH)
    assert bound == math.inf


def test_index_rules_are_those_of_the_routines():
    with pytest.raises(ValueError, match="M"):
        quarrix.math_rout([OTHER, OTHER], 1.0, 1.0, 21, 1, 2, library=MATH)
    with pytest.raises(ValueError, match="K2"):
        quarrix.math_rout([OTHER, OTHER], 1.0, 1.0, 3, 1, 3, library=MATH)
    with pytest.raises(ValueError, match="101"):
        quarrix.math_rout12([OTHER] * 102, 1.0, library=MATH)


def test_many_forms_equal_the_single_calls():
    numpy = pytest.importorskip("numpy")
    sets = [[component_with_z(z), OTHER] for z in (0.7, 9.0, 33.0)]
    xs = numpy.array([[0.5], [1.0], [2.0]])
    values, bounds = quarrix.math_rout_many(sets, w=1.5, x=xs, m=9, k1=1, k2=2, library=MATH)
    assert values.shape == bounds.shape == (3, 3)
    for i in range(3):
        for j in range(3):
            assert (values[i, j], bounds[i, j]) == quarrix.math_rout(sets[j], 1.5, float(xs[i, 0]), 9, 1, 2,
                                                                      library=MATH)
    # Orders that vary, as arrays broadcast with the rest.
    values, bounds = quarrix.math_rout_many(sets, w=1.5, x=1.0, m=[[0], [9]], k1=[1, 2, 1], k2=2, library=MATH)
    for i, m in enumerate((0, 9)):
        for j, k1 in enumerate((1, 2, 1)):
            assert (values[i, j], bounds[i, j]) == quarrix.math_rout(sets[j], 1.5, 1.0, m, k1, 2, library=MATH)
    values12, bounds12 = quarrix.math_rout12_many(sets, x=[1.0, 2.0, 3.0], threads=2, library=MATH)
    assert [(v, b) for v, b in zip(values12, bounds12)] == [quarrix.math_rout12(s, x, library=MATH)
                                                             for s, x in zip(sets, [1.0, 2.0, 3.0])]


def error_report(components, w, x, m, k1, k2):
    text = "".join(f"{a!r},{b!r},{c!r}\n" for a, b, c in components)
    args = [EVAL, "--library", os.environ["QUARRIX1_3_LIBRARY"], "--error", "--w", repr(w), "--x", repr(x),
            "--m", str(m), "--k1", str(k1), "--k2", str(k2)]
    done = subprocess.run(args, input=text, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


# (call, must be called not meaningful): the verdict follows RES's measured
# error: 7.7 or 8 correct digits are meaningful whatever the Bessel values,
# a factor of 14 off or the wrong sign is not.
VERDICTS = [
    (([component_with_z(ulps_from(10.0, 1)), OTHER], 1.0, 1.0, 4, 1, 2), False),
    (([component_with_z(10.0), OTHER], 1.0, 1.0, 4, 1, 2), False),
    (([corner(1.0, 0.1), OTHER], 1.0, 1.0, 20, 1, 2), True),
    (([component_with_z(10.5), OTHER], 1.0, 1.0, 17, 1, 2), True),
    (([component_with_z(35.0), OTHER], 1.0, 1.0, 20, 1, 2), True),
    (([component_with_z(2.0), OTHER], 1.0, 1.0, 2, 1, 2), False),
]


@pytest.mark.parametrize("call,flagged", VERDICTS)
def test_error_verdict_follows_the_measured_error(call, flagged):
    out = error_report(*call)
    digits = float(out.splitlines()[2].split(": ")[1].split(" ")[0])
    assert ("RES is not meaningful here" in out) == flagged, out
    if not flagged:
        assert digits >= 1.0


def nearest_binary64(x):
    """The binary64 nearest the mpf X, ties to even, subnormals included."""
    if x == 0:
        return 0.0
    if abs(x) >= mpmath.ldexp(1, -1022):
        with mpmath.workprec(53):
            return float(+x)  # rounded once to 53 bits, then exact
    return float(mpmath.nint(mpmath.ldexp(x, 1074))) * 2.0 ** -1074


def settled(evaluate):
    """The exact value from two precisions that agree far beyond binary64
    (the literal sums cancel hard at large Z: the precision doubles until
    they do)."""
    digits = 70
    low = None
    while digits <= 600:
        with mpmath.workdps(digits):
            high = evaluate()
        if low is not None and (high == 0 or abs((low - high) / high) < mpmath.mpf(10) ** -45):
            return high
        low, digits = high, 2 * digits
    raise AssertionError(f"no two precisions agree up to {digits // 2} digits")


# Growing magnitudes: 50 coefficients of about 1e-50 then 50 of about 1e50,
# so that the running product leaves binary64's range and comes back.
FAR_PRODUCT = [(1.0, 1e-60, 1e-200)] * 50 + [(1.0, 1e-60, 1e200)] * 50 + [OTHER]
# (components, x): DLL_ROUT12 over the whole binary64 range.
EXTREME_ROUT12 = [
    ([(8.3767887e-317, 1.0, 1e250)], 1.0),       # a subnormal A, its square root
    ([(5e-324, 1.0, 1.0)], 1.0),                 # the smallest subnormal, Z below 1e-160
    ([(1e-300, 1.0, 1.0), OTHER], 1.0),
    ([(1e300, 1e-150, 1e-300)], 1.0),            # Z = 4e300: the large-argument expansion
    ([component_with_z(1e9), OTHER], 1.0),       # beyond Miller's reach
    ([component_with_z(999.0), component_with_z(1000.0), component_with_z(1001.0)], 1.0),  # the switch
    ([(0.3 + 0.02 * i, 0.6, 1e-3) for i in range(101)], 1.0),  # a product far below binary64's range
    (FAR_PRODUCT, 1.0),
    ([(1e-300, 1e154, 1e300), (1e-300, 1e-154, 1e300)], 1e-5),  # B^2 X beyond both ends, Z above 1e308
]
# (components, w, x, m, k1, k2): DLL_ROUT likewise, at low orders.
EXTREME_ROUT = [
    ([(1.0, 1.0, 1.0), (0.5, 0.8, 2.0)], 1e-290, 1.0, 4, 1, 2),  # a result far below 1e-276
    ([(1.0, 1.0, 1.0), (0.5, 0.8, 2.0)], 1e-300, 0.5, 2, 2, 2),
    ([(1e-310, 1.0, 1.0), (0.5, 0.8, 2.0)], 1.0, 1.0, 3, 1, 2),
    ([(1.0, 1.0, 1e-300), (0.5, 0.8, 2.0)], 1.0, 1.0, 0, 1, 2),
    ([component_with_z(5e3), (0.5, 0.8, 2.0)], 1.0, 1.0, 4, 1, 2),
    ([component_with_z(1e9), (0.5, 0.8, 2.0)], 1.0, 1.0, 3, 1, 2),
    (FAR_PRODUCT, 1.0, 1.0, 3, 101, 101),
]


@pytest.mark.parametrize("case", EXTREME_ROUT12 + EXTREME_ROUT, ids=lambda c: f"N{len(c[0])}-{c[0][0]}"[:60])
def test_calls_across_the_binary64_range_are_certified_within_their_bound(case):
    """Subnormal and huge parameters, results far below 1e-276, products
    and intermediates beyond binary64's range: the value is the correctly
    rounded mathematics, proven so, with a finite bound at most 1e-14 that
    the error does not exceed."""
    if len(case) == 2:
        components, x = case
        result = quarrix.math_rout12(components, x, library=MATH)
        exact = settled(lambda: mp_dll_rout12(components, x))
    else:
        result = quarrix.math_rout(*case, library=MATH)
        exact = settled(lambda: mp_dll_rout(*case))
    rounded = nearest_binary64(exact)
    assert 2.0 ** -1022 <= abs(rounded) < math.inf
    assert relative_error(result.value, exact) <= result.bound <= TARGET, (result, mpmath.nstr(exact, 25))
    assert result.correctly_rounded and result.value == rounded, (result, rounded)


def test_a_singled_out_component_with_c_zero_has_no_value_at_any_order():
    for m in (0, 1, 2, 7, 12, 20):
        for k1, k2 in ((1, 2), (1, 1), (2, 1)):
            result = quarrix.math_rout([(1.0, 1.0, 0.0), OTHER], 1.0, 1.0, m, k1, k2, library=MATH)
            assert math.isnan(result.value) and result.bound == math.inf and not result.correctly_rounded
    # In the product it is an exact zero coefficient.
    assert quarrix.math_rout([(1.0, 1.0, 0.0), OTHER, OTHER], 1.0, 1.0, 5, 2, 3, library=MATH) == (0.0, 0.0)


def test_an_unbounded_factor_times_an_exact_zero_stays_unbounded():
    # W = 0 times a product with a singled-out C = 0: no value, not a zero.
    result = quarrix.math_rout([(1.0, 1.0, 0.0), OTHER], 0.0, 1.0, 3, 1, 2, library=MATH)
    assert math.isnan(result.value) and result.bound == math.inf


def w_near_a_boundary(v, target, reach=2 ** 48):
    """A binary64 W for which W v lies within about 1/REACH of an ulp from
    a rounding boundary of binary64: a midpoint (TARGET = 1/2) or a
    representable number (TARGET = 0).  RES is linear in W, so W v is the
    exact mathematics of the call with W when v is that of W = 1.  W is
    w 2^(-52 - e) with v = m 2^e (1 <= m < 2) and w = w0 + t,
    so that W v / ulp = w beta with beta = m or m/2 (w beta near 1.5 2^52
    however w moves within REACH); frac(w beta) close to
    TARGET is a closest-vector problem in a lattice of dimension two,
    solved by Lagrange-Gauss reduction and Babai's rounding."""
    from fractions import Fraction

    e = int(mpmath.floor(mpmath.log(abs(v), 2)))
    m = abs(v) / mpmath.mpf(2) ** e
    beta = m if m <= 1.5 else m / 2
    # w0 beta near the middle of its binade, 1.5 2^52, w0 inside [2^52, 2^53).
    w0 = min(max(int(3 * 2 ** 51 / beta), 2 ** 52 + 2 ** 50), 2 ** 53 - 2 ** 50)
    exact_beta = Fraction(int(mpmath.floor(beta * mpmath.mpf(2) ** 300)), 2 ** 300)
    gamma = Fraction(target) - (w0 * exact_beta - int(w0 * exact_beta))
    scale = reach * reach
    b1, b2 = [Fraction(1), scale * exact_beta], [Fraction(0), Fraction(scale)]

    def dot(p, q):
        return p[0] * q[0] + p[1] * q[1]

    while True:  # Lagrange-Gauss reduction
        if dot(b1, b1) > dot(b2, b2):
            b1, b2 = b2, b1
        mu = round(dot(b1, b2) / dot(b1, b1))
        b2 = [b2[0] - mu * b1[0], b2[1] - mu * b1[1]]
        if dot(b2, b2) >= dot(b1, b1):
            break
    y = [Fraction(0), scale * gamma]
    det = b1[0] * b2[1] - b1[1] * b2[0]
    c1 = round((y[0] * b2[1] - y[1] * b2[0]) / det)
    c2 = round((b1[0] * y[1] - b1[1] * y[0]) / det)
    t = int(c1 * b1[0] + c2 * b2[0])
    w = w0 + t
    assert 2 ** 52 <= w < 2 ** 53
    return math.ldexp(float(w), -52 - e) * (1 if v > 0 else -1)


def distance_in_ulps(x, target):
    """How far the exact X lies from TARGET (1/2: a midpoint, 0: a binary64) in ulps of X."""
    ulp = mpmath.mpf(2) ** (int(mpmath.floor(mpmath.log(abs(x), 2))) - 52)
    position = abs(x) / ulp
    return abs(position - mpmath.floor(position) - target) if target else min(
        position - mpmath.floor(position), mpmath.ceil(position) - position)


NEAR_BOUNDARY_CALLS = [([(1.0, 1.0, 1.0), (0.5, 0.8, 2.0)], 1.0, m, 1, 2) for m in (0, 4, 8)] + [
    ([component_with_z(12.0), (0.5, 0.8, 2.0)], 0.7, 3, 1, 1)]


@pytest.mark.parametrize("call", NEAR_BOUNDARY_CALLS)
@pytest.mark.parametrize("target", [0.5, 0.0], ids=["midpoint", "representable"])
def test_values_within_a_tiny_fraction_of_an_ulp_of_a_boundary_are_certified_correctly_rounded(call, target):
    components, x, m, k1, k2 = call
    with mpmath.workdps(120):
        v = settled(lambda: mp_dll_rout(components, 1.0, x, m, k1, k2))
        w = w_near_a_boundary(v, target)
        exact = w * v
        distance = distance_in_ulps(exact, target)
        assert distance < 1e-12  # the construction did what it says
        result = quarrix.math_rout(components, w, x, m, k1, k2, library=MATH)
        assert result.correctly_rounded, (result, float(distance))
        assert result.value == nearest_binary64(exact), (result, mpmath.nstr(exact, 40), float(distance))
        assert relative_error(result.value, exact) <= result.bound


def test_many_forms_write_into_out_overlapping_or_not():
    numpy = pytest.importorskip("numpy")
    sets = [[component_with_z(z), OTHER] for z in (0.7, 9.0, 33.0)]
    expected = [quarrix.math_rout(s, 1.5, 2.0, 6, 1, 2, library=MATH) for s in sets]
    out = (numpy.empty(3), numpy.empty(3))
    got = quarrix.math_rout_many(sets, w=1.5, x=2.0, m=6, k1=1, k2=2, out=out, library=MATH)
    assert got[0] is out[0] and got[1] is out[1]
    assert [(v, b) for v, b in zip(*got)] == [tuple(e) for e in expected]
    # X shifted onto the bounds' array: the results of separate arrays.
    buffer = numpy.array([0.5, 1.0, 2.0, 3.0])
    xs, bounds = buffer[:-1], buffer[1:]
    expected12 = [quarrix.math_rout12(sets[0], float(v), library=MATH) for v in xs.copy()]
    values, bounds = quarrix.math_rout12_many(sets[0], xs, out=(numpy.empty(3), bounds), library=MATH)
    assert [(v, b) for v, b in zip(values, bounds)] == [tuple(e) for e in expected12]
    with pytest.raises(ValueError, match="pair"):
        quarrix.math_rout12_many(sets[0], xs, out=numpy.empty(3), library=MATH)
