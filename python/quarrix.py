"""Quarrix from Python: DLL_ROUT12 and DLL_ROUT through ctypes.

    import quarrix
    components = [(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)]
    quarrix.dll_rout12(components, x=2.0)
    quarrix.dll_rout(components, w=1.5, x=2.0, m=8, k1=1, k2=3)

Components are (A, B, C) triples; ``quarrix.components(a, b, c)`` makes
them from three sequences.  Every argument is checked before the library is
called: what the library would reject as an index error (more than 101
components, M above 20, K1 or K2 outside 1..101) and what would make it
read components that were not given (K1 or K2 above N, M below -1) raise
ValueError.  The values are copied into arrays of 101 elements, the size
the routines are declared with, so the library never reads past them.

The libraries are found in $QUARRIX_LIBRARY_DIR, beside this module, or by
the system's loader; ``load(path)`` opens one by explicit path.
"""

import ctypes
import math
import os
import shutil
import struct
import subprocess
import sys

__all__ = ["accuracy", "components", "dll_rout", "dll_rout12", "load", "Library"]

MAX_COMPONENTS = 101
MAX_ORDER = 20

_Array = ctypes.c_double * MAX_COMPONENTS
_int32_p = ctypes.POINTER(ctypes.c_int32)
_double_p = ctypes.POINTER(ctypes.c_double)


def _file_name(name):
    return name + ".dll" if sys.platform == "win32" else "lib" + name + ".so"


def _loader():
    """WinDLL (stdcall) for 32-bit Windows, CDLL everywhere else."""
    if sys.platform == "win32" and struct.calcsize("P") == 4:
        return ctypes.WinDLL
    return ctypes.CDLL


class Library:
    """One loaded library and its routine, with the argument types set."""

    def __init__(self, path, routine):
        try:
            self._dll = _loader()(path)
        except OSError as error:
            raise OSError(f"cannot load {path}: {error}") from error
        self.path = path
        self.routine_name = routine
        try:
            self.routine = getattr(self._dll, routine)
        except AttributeError as error:
            raise OSError(f"{path} does not export {routine}") from error
        if routine == "DLL_ROUT12":
            self.routine.argtypes = [_int32_p, _double_p, _double_p, _double_p, _double_p, ctypes.c_void_p, _double_p]
        else:
            self.routine.argtypes = [_int32_p, _double_p, _double_p, _double_p, _double_p, _double_p, _int32_p,
                                     _int32_p, _int32_p, _double_p]
        self.routine.restype = None


def load(path=None, routine="DLL_ROUT"):
    """Opens the library that exports ROUTINE: PATH when given, else the first
    of $QUARRIX_LIBRARY_DIR, this module's folder and the system's loader."""
    if routine not in ("DLL_ROUT", "DLL_ROUT12"):
        raise ValueError(f"routine must be DLL_ROUT or DLL_ROUT12, not {routine!r}")
    if path is not None:
        return Library(os.fspath(path), routine)
    name = _file_name("Quarrix1_3" if routine == "DLL_ROUT" else "Quarrix1_2")
    candidates = []
    if os.environ.get("QUARRIX_LIBRARY_DIR"):
        candidates.append(os.path.join(os.environ["QUARRIX_LIBRARY_DIR"], name))
    candidates.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), name))
    for candidate in candidates:
        if os.path.exists(candidate):
            return Library(candidate, routine)
    return Library(name, routine)  # the system's search path


def components(a, b, c):
    """(A, B, C) triples from three sequences of equal length."""
    a, b, c = list(a), list(b), list(c)
    if not len(a) == len(b) == len(c):
        raise ValueError(f"A, B and C differ in length: {len(a)}, {len(b)} and {len(c)}")
    return list(zip(a, b, c))


def _real(value, what):
    if isinstance(value, bool) or not isinstance(value, (int, float)):
        try:
            value = float(value)
        except (TypeError, ValueError):
            raise ValueError(f"{what} must be a number, not {value!r}") from None
    return float(value)


def _order(value, what):
    if isinstance(value, bool) or not isinstance(value, int):
        raise ValueError(f"{what} must be an integer, not {value!r}")
    return value


def _arrays(triples):
    triples = list(triples)
    if len(triples) > MAX_COMPONENTS:
        raise ValueError(f"{len(triples)} components given; the library takes at most {MAX_COMPONENTS}")
    a, b, c = _Array(), _Array(), _Array()
    for index, triple in enumerate(triples, start=1):
        try:
            values = tuple(triple)
        except TypeError:
            raise ValueError(f"component {index} must be an (A, B, C) triple, not {triple!r}") from None
        if len(values) != 3:
            raise ValueError(f"component {index} must be an (A, B, C) triple, not {len(values)} values")
        a[index - 1], b[index - 1], c[index - 1] = (
            _real(values[0], f"A of component {index}"),
            _real(values[1], f"B of component {index}"),
            _real(values[2], f"C of component {index}"),
        )
    return len(triples), a, b, c


_cache = {}


def _library(library, routine):
    if library is not None:
        if library.routine_name != routine:
            raise ValueError(f"the library given exports {library.routine_name}, not {routine}")
        return library
    if routine not in _cache:
        _cache[routine] = load(routine=routine)
    return _cache[routine]


def dll_rout12(components, x, library=None):
    """The product of the zero-order coefficients of COMPONENTS at X."""
    n, a, b, c = _arrays(components)
    x = ctypes.c_double(_real(x, "X"))
    res = ctypes.c_double(math.nan)
    _library(library, "DLL_ROUT12").routine(ctypes.byref(ctypes.c_int32(n)), a, b, c, ctypes.byref(x), None,
                                            ctypes.byref(res))
    return res.value


def dll_rout(components, w, x, m, k1, k2, library=None):
    """W times the product of the coefficients of the components other than K1
    and K2 times the integral from 0 to X of the product of the series of
    components K1 and K2 to order M (components counted from 1)."""
    n, a, b, c = _arrays(components)
    m = _order(m, "M")
    k1 = _order(k1, "K1")
    k2 = _order(k2, "K2")
    if m < -1 or m > MAX_ORDER:
        raise ValueError(f"M = {m} is outside -1..{MAX_ORDER}")
    if m >= 0:
        for name, k in (("K1", k1), ("K2", k2)):
            if k < 1 or k > MAX_COMPONENTS:
                raise ValueError(f"{name} = {k} is outside 1..{MAX_COMPONENTS}")
            if k > n:
                raise ValueError(f"{name} = {k} names a component that was not given (N = {n})")
    else:
        k1 = k2 = 0  # not used when M < 0
    args = [ctypes.c_double(_real(w, "W")), ctypes.c_double(_real(x, "X"))]
    orders = [ctypes.c_int32(m), ctypes.c_int32(k1), ctypes.c_int32(k2)]
    res = ctypes.c_double(math.nan)
    _library(library, "DLL_ROUT").routine(ctypes.byref(ctypes.c_int32(n)), a, b, c, ctypes.byref(args[0]),
                                          ctypes.byref(args[1]), *(ctypes.byref(v) for v in orders),
                                          ctypes.byref(res))
    return res.value


def accuracy(components, x, w=None, m=None, k1=None, k2=None, library_path=None, tool=None):
    """How many digits of RES are real: runs ``quarrix-eval --error`` (found
    as TOOL, $QUARRIX_EVAL or on PATH) on the same call and returns a dict
    with RES, the binary128 value of the same steps (a string of 34 digits),
    the relative difference and the correct significant digits of RES.
    DLL_ROUT12 when W, M, K1 and K2 are all None, else DLL_ROUT."""
    tool = tool or os.environ.get("QUARRIX_EVAL") or shutil.which("quarrix-eval")
    if not tool:
        raise RuntimeError("accuracy() needs the quarrix-eval tool (set QUARRIX_EVAL or put it on PATH)")
    n, a, b, c = _arrays(components)
    rows = "".join(f"{a[i]!r},{b[i]!r},{c[i]!r}\n" for i in range(n))
    args = [tool, "--error", "--x", repr(_real(x, "X"))]
    if (w, m, k1, k2) == (None, None, None, None):
        args += ["--routine", "rout12"]
    else:
        args += ["--w", repr(_real(w, "W")), "--m", str(_order(m, "M")), "--k1", str(_order(k1, "K1")),
                 "--k2", str(_order(k2, "K2"))]
    if library_path is not None:
        args += ["--library", os.fspath(library_path)]
    done = subprocess.run(args, input=rows, capture_output=True, text=True)
    if done.returncode != 0:
        raise ValueError(done.stderr.strip().removeprefix("quarrix-eval: "))
    lines = done.stdout.splitlines()
    fields = dict(line.split(": ", 1) for line in lines[1:])
    return {
        "res": float(lines[0]),
        "binary128": fields["binary128"],
        "relative_difference": float(fields["relative difference"]),
        "correct_digits": float(fields["correct digits"]),
    }
