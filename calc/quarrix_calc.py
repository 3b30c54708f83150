"""The Quarrix add-in for LibreOffice Calc: QUARRIX_ROUT12, QUARRIX_ROUT,
QUARRIX_MATH_ROUT12 and QUARRIX_MATH_ROUT, and the partial derivatives
QUARRIX_MATH_ROUT12_D and QUARRIX_MATH_ROUT_D, over the Python package
quarrix and its libraries, which the extension carries in its pythonpath
folder.

Arguments as the Excel module takes them (components one per row, A, B,
C; empty rows after the last skipped; X may be a range, the result then an
array of its shape).  Every argument is checked before a library is
called, and a cell never shows a number for a bad one: text or an empty
cell inside a component, a range not three columns wide, M, K1 or K2 not
an integer give Err:502 (invalid argument); an error cell in the range
gives Err:504 (Calc's own); a derivative's parameter that is not text
naming A, B or C with a component number, X or (for QUARRIX_MATH_ROUT_D)
W gives Err:502; more than 101 components, M outside -1..20, K1
or K2 outside the components, or a result that is not finite give #NUM!,
as in Excel."""

import math

import uno  # noqa: F401 (the bridge; loads the types below)
import unohelper
from com.sun.star.lang import IllegalArgumentException, XServiceInfo
from org.quarrix.calc import XQuarrixFunctions

import quarrix

IMPLEMENTATION = "org.quarrix.calc.QuarrixFunctions"
SERVICES = ("com.sun.star.sheet.AddIn", "org.quarrix.calc.QuarrixFunctionsService")


def refused(why):
    return IllegalArgumentException(why, None, 0)


def number(value, what):
    """A cell's number: floats only (Calc gives numbers as floats, text as
    str, an empty cell as an empty str or None)."""
    if isinstance(value, float) and not isinstance(value, bool):
        return value
    raise refused(f"{what} is not a number")


def components_of(rows):
    """The (A, B, C) triples of a range, the empty rows at its end skipped
    (more than 101 are left to the package, which refuses them)."""
    rows = [tuple(row) for row in rows]
    while rows and all(cell in ("", None) for cell in rows[-1]):
        rows.pop()
    if any(len(row) != 3 for row in rows):
        raise refused("the components must be three columns: A, B, C")
    return [tuple(number(v, f"{'ABC'[k]}{i + 1}") for k, v in enumerate(row)) for i, row in enumerate(rows)]


def integer(value, what):
    v = number(value, what)
    if v != math.floor(v):
        raise refused(f"{what} must be an integer")
    return int(v)


def table(value):
    """One value, or a range's rows: (rows, scalar?)."""
    if isinstance(value, tuple):
        return [list(row) for row in value], False
    return [[value]], True


def finite(value):
    """VALUE, or NaN (#NUM!) when it is not finite."""
    return value if math.isfinite(value) else math.nan


def over(values, evaluate):
    """EVALUATE for each of VALUES (one or a range), as a matrix of its
    shape.  One value that fails is the cell's error; in an array a
    failing entry is a NaN, which Calc shows as an error in that entry
    alone."""
    rows, scalar = table(values)
    if scalar:
        return ((evaluate(rows[0][0]),),)

    def entry(v):
        try:
            return evaluate(v)
        except IllegalArgumentException:
            return math.nan

    return tuple(tuple(entry(v) for v in row) for row in rows)


def checked(call):
    """CALL's value; NaN (#NUM!) for what the package refuses, which after
    the checks here is an index the routines cannot hold."""
    try:
        return call()
    except ValueError:
        return math.nan


def parameter_of(value, with_w):
    """A derivative's parameter: ("A", 2) for "A2" (or "a2"), ("X", 0),
    ("W", 0) where the function has W."""
    if not isinstance(value, str):
        raise refused("the parameter must be text: A1, B2, C3, X or W")
    text = value.strip().upper()
    letter, digits = text[:1], text[1:]
    if letter in ("A", "B", "C") and 1 <= len(digits) <= 3 and digits.isdigit() and digits.isascii():
        return letter, int(digits)
    if (letter == "X" or (letter == "W" and with_w)) and not digits:
        return letter, 0
    raise refused(f"{value!r} names no parameter: A1, B2, C3 (a component's row), X" + (" or W" if with_w else ""))


def picked(gradient, parameter, want_bound):
    """The derivative (or its bound) that PARAMETER names; NaN (#NUM!) where
    it has none (a component the range does not have, an unbounded one)."""
    letter, index = parameter
    if letter in ("A", "B", "C"):
        values, bounds = getattr(gradient, "d" + letter), getattr(gradient, f"d{letter}_bound")
        if not 1 <= index <= len(values):
            return math.nan
        value, bound = float(values[index - 1]), float(bounds[index - 1])
    else:
        value, bound = getattr(gradient, "d" + letter), getattr(gradient, f"d{letter}_bound")
    if not math.isfinite(bound):
        return math.nan
    return finite(bound if want_bound else value)


def wants_bound(value):
    return bool(value) if isinstance(value, (bool, float, int)) else False


class QuarrixFunctions(unohelper.Base, XQuarrixFunctions, XServiceInfo):
    def __init__(self, context):
        self.context = context

    # XServiceInfo
    def getImplementationName(self):
        return IMPLEMENTATION

    def supportsService(self, name):
        return name in SERVICES

    def getSupportedServiceNames(self):
        return SERVICES

    # The worksheet functions.
    def quarrixRout12(self, components, x):
        triples = components_of(components)
        return over(x, lambda v: finite(checked(lambda: quarrix.dll_rout12(triples, number(v, "X")))))

    def quarrixRout(self, components, w, x, m, k1, k2):
        triples = components_of(components)
        m, k1, k2 = integer(m, "M"), integer(k1, "K1"), integer(k2, "K2")
        wv = number(w, "W")
        return over(x, lambda v: finite(checked(lambda: quarrix.dll_rout(triples, wv, number(v, "X"), m, k1, k2))))

    def quarrixMathRout12(self, components, x, wantBound):
        triples = components_of(components)
        pick = 1 if wants_bound(wantBound) else 0

        def one(v):
            result = checked(lambda: quarrix.math_rout12(triples, number(v, "X")))
            return math.nan if not isinstance(result, tuple) or not math.isfinite(result[1]) else finite(result[pick])

        return over(x, one)

    def quarrixMathRout(self, components, w, x, m, k1, k2, wantBound):
        triples = components_of(components)
        m, k1, k2 = integer(m, "M"), integer(k1, "K1"), integer(k2, "K2")
        wv = number(w, "W")
        pick = 1 if wants_bound(wantBound) else 0

        def one(v):
            result = checked(lambda: quarrix.math_rout(triples, wv, number(v, "X"), m, k1, k2))
            return math.nan if not isinstance(result, tuple) or not math.isfinite(result[1]) else finite(result[pick])

        return over(x, one)

    def quarrixMathRout12D(self, components, x, parameter, wantBound):
        triples = components_of(components)
        which = parameter_of(parameter, False)
        want = wants_bound(wantBound)
        return over(x, lambda v: checked(lambda: picked(quarrix.math_rout12_gradient(triples, number(v, "X")), which,
                                                        want)))

    def quarrixMathRoutD(self, components, w, x, m, k1, k2, parameter, wantBound):
        triples = components_of(components)
        m, k1, k2 = integer(m, "M"), integer(k1, "K1"), integer(k2, "K2")
        wv = number(w, "W")
        which = parameter_of(parameter, True)
        want = wants_bound(wantBound)
        return over(x, lambda v: checked(lambda: picked(quarrix.math_rout_gradient(triples, wv, number(v, "X"), m, k1,
                                                                                   k2), which, want)))


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(QuarrixFunctions, IMPLEMENTATION, SERVICES)
