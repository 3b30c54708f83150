"""The Quarrix add-in for LibreOffice Calc: QUARRIX_ROUT12, QUARRIX_ROUT,
QUARRIX_MATH_ROUT12 and QUARRIX_MATH_ROUT, and the partial derivatives
QUARRIX_MATH_ROUT12_D and QUARRIX_MATH_ROUT_D, over the Python package
quarrix and its libraries, which the extension carries in its pythonpath
folder.

Arguments as the Excel module takes them (components one per row, A, B,
C, a reference to cells; rows empty in all three columns skipped wherever
they stand, as the command line skips blank lines; X may be a range, the
result then an array of its shape).  The components are read cell by
cell, so that each entry is a number typed or computed, never what Calc
would make of another cell: an empty cell, ="", text, TRUE or FALSE, or an
error value inside a component, a range not three columns wide, a range
with no component, M, K1 or K2 not an integer, and a bound flag that is
neither a truth value nor a number give Err:502 (invalid argument); a
derivative's parameter that is not text naming A, B or C with a component
number, X or (for QUARRIX_MATH_ROUT_D) W gives Err:502; more than 101
components, M outside -1..20, K1 or K2 outside the components, or a result
that is not finite give #NUM!, as in Excel.  W, X, M, K1 and K2 are
values, which Calc hands over as its own arithmetic sees them: an empty
cell as 0, TRUE as 1 (docs/calc.md).

The libraries are the extension's own, loaded by absolute path from the
package's folder beside this file (never through QUARRIX_LIBRARY_DIR)."""

import math
import os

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
    """A cell's number: Calc gives numbers as floats, text as str, an empty
    cell as an empty str or None; Basic (the Excel names' functions) gives
    a whole number as an int and a truth value as a bool, which is refused."""
    if isinstance(value, float):
        return value
    if isinstance(value, int) and not isinstance(value, bool):
        return float(value)
    raise refused(f"{what} is not a number")


LOGICAL = 1024  # com.sun.star.util.NumberFormat.LOGICAL: TRUE and FALSE are numbers in this format


def cell_name(cell_range, column, row):
    """The sheet's name of a cell of CELL_RANGE, as A1."""
    address = cell_range.getCellByPosition(column, row).getCellAddress()
    letters, index = "", address.Column
    while True:
        letters = chr(ord("A") + index % 26) + letters
        index = index // 26 - 1
        if index < 0:
            break
    return f"{letters}{address.Row + 1}"


def components_of(caller, cell_range):
    """The (A, B, C) triples of a range, read cell by cell: rows empty in
    all three columns skipped (more than 101 are left to the package, which
    refuses them); an empty cell, text, a truth value or an error inside a
    component refused, naming the cell, as is a range with no component."""
    data = cell_range.getDataArray()  # numbers as floats, text and empty cells as str, errors as None
    if any(len(row) != 3 for row in data):
        raise refused("the components must be three columns: A, B, C")
    formats = caller.getNumberFormats()
    triples = []
    for r, row in enumerate(data):
        if all(value == "" and cell_range.getCellByPosition(c, r).getType().value == "EMPTY"
               for c, value in enumerate(row)):
            continue  # an empty row
        def what(c):
            return f"{'ABC'[c]} of component {len(triples) + 1} ({cell_name(cell_range, c, r)})"

        for c, value in enumerate(row):
            if value is None:
                raise refused(f"{what(c)} is an error value")
            if not isinstance(value, float):
                raise refused(f"{what(c)} is {'empty' if value == '' else 'text'}, not a number")
            # Only a 0 or a 1 can be a truth value: the cell's format tells.
            if value in (0.0, 1.0) and formats.getByKey(cell_range.getCellByPosition(c, r).NumberFormat).Type & LOGICAL:
                raise refused(f"{what(c)} is a truth value, not a number")
        triples.append(tuple(row))
    if not triples:
        raise refused("the range holds no component")
    return triples


def components_of_values(rows):
    """The (A, B, C) triples of a range given as values (a Basic function's
    range argument, passed on): rows empty in all three columns skipped;
    an empty cell or text inside a component refused, naming the component
    (Basic holds an empty cell as None and a whole number as an int).  A
    truth value in a cell of the range reaches Basic as the number 1 or 0
    and is taken as that; one given as a bool is refused."""
    if any(len(row) != 3 for row in rows):
        raise refused("the components must be three columns: A, B, C")
    triples = []
    for row in rows:
        if all(value is None or value == "" for value in row):
            continue  # an empty row
        triple = []
        for c, value in enumerate(row):
            what = f"{'ABC'[c]} of component {len(triples) + 1}"
            if isinstance(value, bool):
                raise refused(f"{what} is a truth value, not a number")
            if value is None or value == "":
                raise refused(f"{what} is empty, not a number")
            triple.append(number(value, what + " (text)"))
        triples.append(tuple(triple))
    if not triples:
        raise refused("the range holds no component")
    return triples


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


def shown(result, pick):
    """What a QUARRIX_MATH_ cell shows of RESULT: its value (PICK 0) or its
    relative bound (1); NaN (#NUM!) where there is none.  A value that is 0
    within its interval has no relative bound but is shown: its absolute
    bound says how far it may be."""
    if not isinstance(result, tuple):
        return math.nan
    if math.isfinite(result[1]):
        return finite(result[pick])
    if pick == 0 and result[0] == 0.0 and math.isfinite(result.absolute_bound):
        return 0.0
    return math.nan


def wants_bound(value):
    """The bound flag as Excel's module reads it: a truth value or a number
    (TRUE and non-zero: the bound), omitted: the value; anything else (text,
    "TRUE" included, or a range) is refused."""
    if value is None:
        return False
    if isinstance(value, (bool, float, int)):
        return bool(value)
    raise refused("the bound flag must be TRUE, FALSE or a number")


# The extension's own libraries, by absolute path: the package's folder,
# which the extension carries in its pythonpath.
_HERE = os.path.dirname(os.path.abspath(quarrix.__file__))
_ROUTINES = {}


def library(routine):
    """The extension's Quarrix1_2 (DLL_ROUT12) or Quarrix1_3 (DLL_ROUT)."""
    if routine not in _ROUTINES:
        name = "libQuarrix1_2.so" if routine == "DLL_ROUT12" else "libQuarrix1_3.so"
        _ROUTINES[routine] = quarrix.load(os.path.join(_HERE, name), routine=routine)
    return _ROUTINES[routine]


MATH = os.path.join(_HERE, "libQuarrix_math.so")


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

    # The worksheet functions: each reads its components from a range of
    # the sheet (cell by cell, with the caller's formats); its ...Values
    # form takes them as values, for the Excel names' Basic functions
    # (quarrix_excel_names.py), which receive a range's values, not the
    # range.  Those forms are no worksheet functions of their own.
    def quarrixRout12(self, caller, components, x):
        return rout12(components_of(caller, components), x)

    def quarrixRout(self, caller, components, w, x, m, k1, k2):
        return rout(components_of(caller, components), w, x, m, k1, k2)

    def quarrixMathRout12(self, caller, components, x, wantBound):
        return math_rout12(components_of(caller, components), x, wantBound)

    def quarrixMathRout(self, caller, components, w, x, m, k1, k2, wantBound):
        return math_rout(components_of(caller, components), w, x, m, k1, k2, wantBound)

    def quarrixMathRout12D(self, caller, components, x, parameter, wantBound):
        return math_rout12_d(components_of(caller, components), x, parameter, wantBound)

    def quarrixMathRoutD(self, caller, components, w, x, m, k1, k2, parameter, wantBound):
        return math_rout_d(components_of(caller, components), w, x, m, k1, k2, parameter, wantBound)

    # A Basic function cannot give its cell an error value: so these forms
    # never fail, and a bad argument is a NaN, which the cell shows as an
    # error (#NUM!).
    def quarrixRout12Values(self, components, x):
        return or_nan(lambda: rout12(components_of_values(components), x))

    def quarrixRoutValues(self, components, w, x, m, k1, k2):
        return or_nan(lambda: rout(components_of_values(components), w, x, m, k1, k2))

    def quarrixMathRout12Values(self, components, x, wantBound):
        return or_nan(lambda: math_rout12(components_of_values(components), x, wantBound))

    def quarrixMathRoutValues(self, components, w, x, m, k1, k2, wantBound):
        return or_nan(lambda: math_rout(components_of_values(components), w, x, m, k1, k2, wantBound))

    def quarrixMathRout12DValues(self, components, x, parameter, wantBound):
        return or_nan(lambda: math_rout12_d(components_of_values(components), x, parameter, wantBound))

    def quarrixMathRoutDValues(self, components, w, x, m, k1, k2, parameter, wantBound):
        return or_nan(lambda: math_rout_d(components_of_values(components), w, x, m, k1, k2, parameter, wantBound))


def or_nan(evaluate):
    """EVALUATE's matrix, or one NaN where it refuses its arguments."""
    try:
        return evaluate()
    except IllegalArgumentException:
        return ((math.nan,),)


def rout12(triples, x):
    routine = library("DLL_ROUT12")
    return over(x, lambda v: finite(checked(lambda: quarrix.dll_rout12(triples, number(v, "X"), routine))))


def rout(triples, w, x, m, k1, k2):
    m, k1, k2 = integer(m, "M"), integer(k1, "K1"), integer(k2, "K2")
    wv = number(w, "W")
    routine = library("DLL_ROUT")
    return over(x, lambda v: finite(checked(lambda: quarrix.dll_rout(triples, wv, number(v, "X"), m, k1, k2,
                                                                     routine))))


def math_rout12(triples, x, want_bound):
    pick = 1 if wants_bound(want_bound) else 0

    def one(v):
        return shown(checked(lambda: quarrix.math_rout12(triples, number(v, "X"), library=MATH)), pick)

    return over(x, one)


def math_rout(triples, w, x, m, k1, k2, want_bound):
    m, k1, k2 = integer(m, "M"), integer(k1, "K1"), integer(k2, "K2")
    wv = number(w, "W")
    pick = 1 if wants_bound(want_bound) else 0

    def one(v):
        return shown(checked(lambda: quarrix.math_rout(triples, wv, number(v, "X"), m, k1, k2, library=MATH)), pick)

    return over(x, one)


def math_rout12_d(triples, x, parameter, want_bound):
    which = parameter_of(parameter, False)
    want = wants_bound(want_bound)
    return over(x, lambda v: checked(lambda: picked(
        quarrix.math_rout12_gradient(triples, number(v, "X"), library=MATH), which, want)))


def math_rout_d(triples, w, x, m, k1, k2, parameter, want_bound):
    m, k1, k2 = integer(m, "M"), integer(k1, "K1"), integer(k2, "K2")
    wv = number(w, "W")
    which = parameter_of(parameter, True)
    want = wants_bound(want_bound)
    return over(x, lambda v: checked(lambda: picked(
        quarrix.math_rout_gradient(triples, wv, number(v, "X"), m, k1, k2, library=MATH), which, want)))


g_ImplementationHelper = unohelper.ImplementationHelper()
g_ImplementationHelper.addImplementation(QuarrixFunctions, IMPLEMENTATION, SERVICES)
