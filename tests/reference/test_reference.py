"""The reference against an independent evaluation of the same mathematics
in mpmath (Debian's python3-mpmath, 60 digits): the formulas of COEFP0,
FN, P1FN and both routines written out again here from their definitions,
with mpmath's Bessel functions.  Then the verdicts of --error on known bad
and known good calls."""
import math
import os
import subprocess
import sys

import mpmath
import pytest

sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import quarrix  # noqa: E402
from mp_model import Component, component_with_z, mp_dll_rout, mp_dll_rout12  # noqa: E402,F401

mpmath.mp.dps = 60
LIB_DIR = os.path.dirname(os.environ["QUARRIX1_3_LIBRARY"])
REFERENCE = os.path.join(LIB_DIR, "libQuarrix_reference.so")
EVAL = os.environ["QUARRIX_EVAL"]


def agreement(text, exact):
    value = mpmath.mpf(text)
    return math.inf if value == exact else float(-mpmath.log10(abs((value - exact) / exact)))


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


def error_report(components, w, x, m, k1, k2, split=False):
    text = "".join(f"{a!r},{b!r},{c!r}\n" for a, b, c in components)
    args = [EVAL, "--library", os.environ["QUARRIX1_3_LIBRARY"], "--error", "--w", repr(w), "--x", repr(x),
            "--m", str(m), "--k1", str(k1), "--k2", str(k2)] + (["--split"] if split else [])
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
    out = error_report(components, 1.0, 1.0, 8, 1, 2, split=True)
    assert "split not measured: binary64 rounds Z of component 2 to 10 where it is 10.000000000000001" in out
    assert float(out.splitlines()[2].split(": ")[1].split(" ")[0]) >= 4.0
