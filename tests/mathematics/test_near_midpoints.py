"""The certificate of correct rounding on calls built to lie a hair from a
rounding midpoint, and from a binary64, with the nearer binary64 of either
parity, against mpmath at 80 digits.

DLL_ROUT's mathematics is linear in W: with K its value at W = 1, the value
at W = w 2^a is w 2^a K.  In units of the value's last place that is w beta
for a beta fixed by K and the binade, so a w with 2 w beta close to an odd
integer puts the value next to a midpoint, close to an even one next to a
binary64.  The convergents and semiconvergents of 2 beta with denominators
of 53 bits give such w (about 2^-53 units away at best, for one K; the
256-bit level decides far closer, and a unit test drives the rounding
itself to 2^-80 and 2^-200 units).  A value with the wrong neighbour under
"correctly rounded" fails, whichever parity ties-to-even would favour."""
import math
import os
import random
import sys

import mpmath
import pytest

sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import quarrix  # noqa: E402
import mp_model  # noqa: E402

MATH = os.environ["QUARRIX_MATH_LIBRARY"]

# (components, x, m, k1, k2): the calls whose W is chosen; the first is the
# one an independent check found certified with the wrong neighbour.
CALLS = [
    ([(0.041812941335367615, 0.7799481328476426, 0.031891182926113294),
      (1.1290850540611646, 0.53505832800884, 1.0726834885568386)], 7.071679477284407, 0, 1, 2),
    ([(0.7, 0.9, 1.3), (2.5, 1.1, 0.4)], 1.7, 1, 1, 2),
    ([(0.3, 0.6, 0.8)], 0.9, 2, 1, 1),
    ([(1.5, 0.8, 2.0), (0.25, 1.4, 0.6), (3.0, 0.7, 1.1)], 2.3, 1, 3, 1),
    ([(12.0, 0.5, 3.0)], 0.4, 0, 1, 1),
    ([(0.02, 1.9, 0.05), (5.0, 0.3, 7.0)], 11.0, 2, 2, 1),
    ([(1e-3, 0.2, 1e2)], 3.0, 1, 1, 1),
    ([(40.0, 2.0, 0.01), (0.9, 0.9, 0.9)], 0.05, 0, 1, 2),
    ([(0.6, 1.2, 0.35), (1.8, 0.45, 2.2)], 0.75, 1, 2, 2),
    ([(7.0, 3.0, 0.2)], 1.25, 2, 1, 1),
    ([(0.11, 0.33, 0.55), (0.77, 0.99, 1.21)], 4.5, 0, 2, 1),
    ([(2.0, 1.0, 2.0), (0.5, 0.5, 0.5), (1.0, 2.0, 4.0)], 0.6, 1, 1, 3),
    ([(1e2, 4.0, 1e-2)], 6.0, 0, 1, 1),
    ([(0.45, 0.65, 0.85), (1.05, 1.25, 1.45)], 2.05, 2, 1, 2),
]


def drawn_calls(count, seed=20270104):
    """More calls of one to three components, parameters log-uniform over
    1e-2..1e2 and orders 0..2, for a wider spread of K."""
    draw = random.Random(seed)
    calls = []
    for _ in range(count):
        n = draw.randint(1, 3)
        components = [tuple(10 ** draw.uniform(-2, 2) for _ in range(3)) for _ in range(n)]
        calls.append((components, 10 ** draw.uniform(-1, 1), draw.randint(0, 2), draw.randint(1, n), draw.randint(1, n)))
    return calls


CALLS += drawn_calls(40)


def continued_fraction_denominators(gamma, low, high):
    """Denominators q in [LOW, HIGH) of the convergents and semiconvergents
    of GAMMA: the q with q gamma nearest an integer among all smaller q."""
    h0, h1, k0, k1 = 0, 1, 1, 0
    rest = gamma
    found = []
    for _ in range(200):
        a = int(mpmath.floor(rest))
        # The semiconvergents k0 + t k1 (t from a/2 up; the best few) and the convergent (t = a).
        if k1 > 0:
            first = max((a + 1) // 2, 1, -(-(low - k0) // k1))
            last = min(a, (high - 1 - k0) // k1)
            found.extend(k0 + t * k1 for t in range(max(first, last - 3), last + 1))
        h0, h1, k0, k1 = h1, a * h1 + h0, k1, a * k1 + k0
        if k1 >= high:
            break
        frac = rest - a
        if frac == 0:
            break
        rest = 1 / frac
    return found


def placement(value):
    """(lower, upper, offset, parity): the binary64 around VALUE, where it
    lies between them in units of the last place, the lower one's parity."""
    mantissa, exponent = mpmath.frexp(value)  # 0.5 <= mantissa < 1
    unit = mpmath.ldexp(1, exponent - 53)
    steps = value / unit
    n = int(mpmath.floor(steps))
    return float(n * unit), float((n + 1) * unit), steps - n, n & 1


def near_calls(call):
    """The W of CALL that put its value within 2^-48 units of a midpoint or
    of a binary64: (w, exact value, expected binary64, kind, its parity)."""
    components, x, m, k1, k2 = call
    k = mp_model.mp_dll_rout(components, 1.0, x, m, k1, k2)
    _, k_exponent = mpmath.frexp(k)
    found = []
    for shift in (0, 1):  # the value's mantissa below or above K's
        beta = k * mpmath.ldexp(1, 1 - k_exponent - shift)  # units of the last place per unit of q
        for q in continued_fraction_denominators(2 * beta, 2 ** 52, 2 ** 53):
            w = math.ldexp(q, -52)
            value = k * w
            lower, upper, offset, parity = placement(value)
            for kind, distance, side in (("midpoint", offset - mpmath.mpf(0.5), None), ("binary64", offset, lower),
                                         ("binary64", offset - 1, upper)):
                if abs(distance) < mpmath.ldexp(1, -48):
                    if kind == "midpoint":
                        side = upper if distance > 0 else lower
                    found.append((w, value, side, kind, parity if side == lower else 1 - parity, float(distance)))
    return found


@pytest.fixture(scope="module")
def built():
    mpmath.mp.dps = 80
    try:
        return [(call, near) for call in CALLS for near in near_calls(call)]
    finally:
        mpmath.mp.dps = 60


def test_the_constructed_calls_cover_both_parities_and_both_sides(built):
    kinds = {(near[3], near[4], near[5] > 0) for _, near in built if near[3] == "midpoint"}
    assert {(parity, above) for _, parity, above in kinds} == {(0, True), (0, False), (1, True), (1, False)}, kinds
    assert any(near[3] == "binary64" for _, near in built)


def test_a_certified_value_is_the_exact_value_rounded(built):
    """Every certified value equals the correctly rounded mathematics, and
    every bound covers the true error; the first call is certified right."""
    library = MATH
    certified = 0
    for (components, x, m, k1, k2), (w, exact, expected, kind, parity, distance) in built:
        r = quarrix.math_rout(components, w, x, m, k1, k2, library=library)
        where = (components, w, x, m, k1, k2, kind, parity, distance)
        error = abs((mpmath.mpf(r.value) - exact) / exact)
        assert error <= r.bound, where
        if r.correctly_rounded:
            certified += 1
            assert r.value == expected, (where, r.value.hex(), expected.hex())
    assert certified == len(built)
    first = quarrix.math_rout(CALLS[0][0], 58.094222357214434, *CALLS[0][1:], library=library)
    assert first.value.hex() == "0x1.1b4e21af491c5p+1" and first.correctly_rounded
