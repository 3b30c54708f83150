"""The reference against an independent evaluation of the same mathematics
in mpmath (Debian's python3-mpmath, 60 digits): the formulas of COEFP0,
FN, P1FN and both routines written out again here from their definitions,
with mpmath's Bessel functions.  Then the verdicts of --error on known bad
and known good calls."""
import functools
import math
import os
import subprocess
import sys

import mpmath
import pytest

sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
import quarrix  # noqa: E402

mpmath.mp.dps = 60
LIB_DIR = os.path.dirname(os.environ["QUARRIX1_3_LIBRARY"])
REFERENCE = os.path.join(LIB_DIR, "libQuarrix_reference.so")
EVAL = os.environ["QUARRIX_EVAL"]


def trunc_div(a, b):
    """C's integer division, toward zero."""
    q = abs(a) // abs(b)
    return q if (a >= 0) == (b >= 0) else -q


class Component:
    """One component's quantities in mpmath, from binary64 inputs."""

    def __init__(self, a, b, c, x):
        self.A, self.B, self.C, self.X = (mpmath.mpf(v) for v in (a, b, c, x))
        self.SQA, self.SQC = mpmath.sqrt(self.A), mpmath.sqrt(self.C)
        self.S0 = self.B * self.B * self.X
        self.Z = 4 * self.SQA * self.SQC / self.S0

    def scaled(self, nu):
        return mpmath.sqrt(2 * mpmath.pi) * mpmath.exp(-self.Z) * mpmath.besseli(nu, self.Z)

    def coefp0(self):
        return 2 * self.SQC * self.scaled(1) / mpmath.sqrt(self.S0)

    @functools.lru_cache(maxsize=None)
    def fn(self, nn):
        total = mpmath.mpf(0)
        for k in range(nn + 1):
            e = nn - k - 1
            total += (-1) ** (nn - k) * mpmath.binomial(nn, k) * self.scaled(abs(e)) * (self.SQA / self.SQC) ** e * self.SQA
        return (2 / self.S0) ** nn / mpmath.sqrt(self.S0) * 2 * total

    @staticmethod
    def half_integers(count):
        return mpmath.fprod((2 * h - 1) / mpmath.mpf(2) for h in range(1, count + 1))

    @functools.lru_cache(maxsize=None)
    def asum(self, r, p2, p4):
        t = p4 - r + p2
        value = mpmath.binomial(mpmath.mpf(1) / 2, p2) * self.half_integers(t)
        for q in range(2, p2 + 1):
            gsum = mpmath.mpf(0)
            for g in range(1, q // 2 + 1):
                aprod = mpmath.fprod(self.B * self.B / self.SQC * (4 - (2 * i + 1) ** 2) / (i + 1) for i in range(g))
                aprod = (-1) ** g * aprod / (32 * self.SQC) ** g
                cprod = (self.B / (self.SQC * mpmath.sqrt(2))) ** (-2 * g) * mpmath.binomial(q - g - 1, q - 2 * g)
                gsum += aprod * cprod * self.half_integers(t - g) * (-1) ** (q - 2 * g)
            value += mpmath.binomial(mpmath.mpf(1) / 2, p2 - q) * gsum
        return value

    @staticmethod
    @functools.lru_cache(maxsize=None)
    def dsum(p3, p4, mm):
        total = 0
        for l in range(trunc_div(2 * p4 - p3, 2), mm + 1):
            rise = math.prod(l + h for h in range(p3 - p4))
            total += (-1) ** (mm - l) * rise * math.comb(2 * l, 2 * p4 - p3) * math.comb(mm, l)
        return total

    def fsum(self, j, r, p2, p3, p4):
        low = max(trunc_div(2 * p4 - p3, 2), trunc_div(p3 - p4 - 1, 2))
        return mpmath.fsum((-self.C) ** mm * self.fn(j + mm + r - p2 - p4 + 1) * self.dsum(p3, p4, mm)
                           / mpmath.factorial(mm) for mm in range(low, p4 + 1))

    def p1fn(self, j):
        total = mpmath.mpf(0)
        for r in range(j + 1):
            for p2 in range(2 * r + 1):
                p3 = 2 * r - p2
                inner = mpmath.fsum(self.SQC ** (p3 - 2 * p4) * self.asum(r, p2, p4) * self.fsum(j, r, p2, p3, p4)
                                    / mpmath.factorial(p3 - p4) for p4 in range((p3 + 1) // 2, p3 + 1))
                total += self.SQC ** (-p2) * inner
        return self.B * (self.B / mpmath.sqrt(2)) ** (2 * j) * total * self.SQC


def mp_dll_rout12(components, x):
    return mpmath.fprod(Component(a, b, c, x).coefp0() for a, b, c in components)


def mp_dll_rout(components, w, x, m, k1, k2):
    prod = mpmath.fprod(Component(a, b, c, x).coefp0() for i, (a, b, c) in enumerate(components, 1) if i not in (k1, k2))
    first, second = Component(*components[k1 - 1], x), Component(*components[k2 - 1], x)
    q1 = [first.p1fn(j) for j in range(m + 1)]
    q2 = q1 if k1 == k2 else [second.p1fn(j) for j in range(m + 1)]
    x = mpmath.mpf(x)
    return w * prod * mpmath.fsum(x ** (k + 1) / (k + 1) * mpmath.fsum(q1[k - j] * q2[j] for j in range(k + 1))
                                  for k in range(m + 1))


def agreement(text, exact):
    value = mpmath.mpf(text)
    return math.inf if value == exact else float(-mpmath.log10(abs((value - exact) / exact)))


def component_with_z(z, b=1.0, c=1.0, x=1.0):
    """(A, B, C) with Bessel argument Z = 4 sqrt(A) sqrt(C) / (B^2 X)."""
    return ((z * b * b * x / (4 * math.sqrt(c))) ** 2, b, c)


# Bessel arguments of each path of the steps: below the seam at 3.75,
# between it and the switch at 10, just above 10, far above 20.
REGIMES = [0.8, 6.0, 10.4, 27.0]


@pytest.mark.parametrize("z", REGIMES + [3.75, 1e-6, 400.0])
def test_dll_rout12_equals_mpmath_to_30_digits(z):
    components = [component_with_z(z), (0.5, 0.8, 2.0)]
    report = quarrix.accuracy(components, x=1.0, reference_library=REFERENCE,
                              library=quarrix.load(os.environ["QUARRIX1_2_LIBRARY"], routine="DLL_ROUT12"))
    assert agreement(report["mathematics_text"], mp_dll_rout12(components, 1.0)) >= 30


@pytest.mark.parametrize("z", REGIMES)
@pytest.mark.parametrize("m", [0, 5])
def test_dll_rout_equals_mpmath_to_30_digits(z, m):
    components = [component_with_z(z), (0.5, 0.8, 2.0), (1.2, 1.1, 0.7)]
    report = quarrix.accuracy(components, w=1.5, x=1.0, m=m, k1=1, k2=3, reference_library=REFERENCE,
                              library=quarrix.load(os.environ["QUARRIX1_3_LIBRARY"]))
    assert agreement(report["mathematics_text"], mp_dll_rout(components, 1.5, 1.0, m, 1, 3)) >= 30


@pytest.mark.parametrize("z", [2.0, 8.0])
def test_dll_rout_at_order_twenty_equals_mpmath_to_30_digits(z):
    components = [component_with_z(z), component_with_z(1.5, b=1.1, c=0.8)]
    value = quarrix.reference(components, w=1.0, x=1.0, m=20, k1=1, k2=2, reference_library=REFERENCE)
    report = quarrix.accuracy(components, w=1.0, x=1.0, m=20, k1=1, k2=2, reference_library=REFERENCE,
                              library=quarrix.load(os.environ["QUARRIX1_3_LIBRARY"]))
    exact = mp_dll_rout(components, 1.0, 1.0, 20, 1, 2)
    assert agreement(report["mathematics_text"], exact) >= 30
    assert value == float(report["mathematics_text"])


def error_report(components, w, x, m, k1, k2):
    text = "".join(f"{a!r},{b!r},{c!r}\n" for a, b, c in components)
    args = [EVAL, "--library", os.environ["QUARRIX1_3_LIBRARY"], "--error", "--w", repr(w), "--x", repr(x),
            "--m", str(m), "--k1", str(k1), "--k2", str(k2)]
    done = subprocess.run(args, input=text, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    return done.stdout


# Calls whose RES is wrong-signed or wildly off: a component singled out
# with Z just above 10 at high order, where the 12-term expansion fails.
BAD = [
    ([component_with_z(10.5), (0.5, 1.0, 1.0)], 1.0, 1.0, 17, 1, 2),
    ([component_with_z(10.1), (0.5, 1.0, 1.0)], 1.0, 1.0, 10, 1, 2),
    ([component_with_z(10.1), (0.5, 1.0, 1.0)], 1.0, 1.0, 12, 1, 2),
    ([component_with_z(12.0), (0.5, 1.0, 1.0)], 1.0, 1.0, 14, 1, 2),
    ([component_with_z(35.0), (0.5, 1.0, 1.0)], 1.0, 1.0, 20, 1, 2),
]
# Well-conditioned calls at low order: never flagged.
GOOD = [
    ([(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)], 1.5, 2.0, 8, 1, 3),
    ([component_with_z(2.0), (0.5, 1.0, 1.0)], 1.0, 1.0, 2, 1, 2),
    ([component_with_z(5.0), (0.5, 1.0, 1.0)], 1.0, 1.0, 3, 1, 2),
    ([component_with_z(0.5), (1.2, 1.1, 0.7)], -0.5, 0.7, 1, 2, 1),
]


@pytest.mark.parametrize("call", BAD)
def test_wrong_results_are_flagged(call):
    out = error_report(*call)
    assert "RES is not meaningful here: " in out, out
    res = float(out.splitlines()[0])
    exact = float(out.splitlines()[1].split(": ")[1])
    assert res * exact < 0 or not 0.5 <= res / exact <= 2 or "a scaled Bessel value" in out


@pytest.mark.parametrize("call", GOOD)
def test_good_results_are_not_flagged(call):
    out = error_report(*call)
    assert "not meaningful" not in out, out
    digits = float(out.splitlines()[2].split(": ")[1].split(" ")[0])
    assert digits >= 5.5


def test_switch_crossed_by_rounding_is_said_in_words():
    """Z = 10 in binary64 but 10.000000000000001 exactly: the split is not
    measured, and the digits against the mathematics are those of a good
    value, not 0."""
    components = [(1.7651060229571605, 0.7028184189180178, 0.8639363732912099),
                  (10.097562311272602, 1.1983017709812536, 1.2762280337842618),
                  (0.8656739499411087, 1.2796176998112236, 0.7896401970429067)]
    out = error_report(components, 1.0, 1.0, 8, 1, 2)
    assert "split not measured: binary64 rounds Z of component 2 to 10 where it is 10.000000000000001" in out
    assert float(out.splitlines()[2].split(": ")[1].split(" ")[0]) >= 4.0
