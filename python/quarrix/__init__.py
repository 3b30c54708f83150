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

Valid input: A > 0, C > 0, B != 0 and X > 0, all finite.  Other real
values are passed on unchecked, as the routines define them: a negative A,
C or X, X = 0 or B = 0 gives nan; A = 0 or C = 0 gives a zero coefficient
(DLL_ROUT12, and DLL_ROUT's product) but nan for a singled-out component.

Many evaluations at once: ``dll_rout12_many`` and ``dll_rout_many`` take
arrays (or sequences) of X and W and of whole component sets and return a
NumPy array, the calls spread over threads (the library runs without the
interpreter's lock).

The libraries are found in $QUARRIX_LIBRARY_DIR, in this package's folder
(where an installed wheel keeps them), or by the system's loader;
``load(path)`` opens one by explicit path.
"""

from __future__ import annotations

import concurrent.futures
import ctypes
import math
import operator
import os
import struct
import sys
from typing import Any, Iterable, Optional, Sequence, Tuple

__all__ = ["accuracy", "reference", "components", "dll_rout", "dll_rout12", "dll_rout_many", "dll_rout12_many", "load",
           "Library", "MAX_COMPONENTS", "MAX_ORDER", "__version__"]

__version__ = "1.3.0"

# The limits of include/quarrix/quarrix_limits.h (a test compares them).
MAX_COMPONENTS = 101
MAX_ORDER = 20

Component = Tuple[float, float, float]

_Array = ctypes.c_double * MAX_COMPONENTS
_int32_p = ctypes.POINTER(ctypes.c_int32)
_double_p = ctypes.POINTER(ctypes.c_double)


def _usable_processors() -> int:
    """The processors this process may run on (its affinity, which taskset
    and cgroups' cpusets narrow), not every processor of the machine."""
    if hasattr(os, "sched_getaffinity"):
        return max(1, len(os.sched_getaffinity(0)))
    return os.cpu_count() or 1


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
        # The same routine taking plain addresses, for the many-evaluation
        # functions: they pass integers into buffers made beforehand, so a
        # call costs no ctypes object of its own.
        prototype = ctypes.WINFUNCTYPE if _loader() is not ctypes.CDLL else ctypes.CFUNCTYPE
        count = 7 if routine == "DLL_ROUT12" else 10
        self.address_routine = prototype(None, *[ctypes.c_void_p] * count)(
            ctypes.cast(self.routine, ctypes.c_void_p).value)


def load(path: Optional[str | os.PathLike] = None, routine: str = "DLL_ROUT") -> "Library":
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


def components(a: Iterable[float], b: Iterable[float], c: Iterable[float]) -> list[Component]:
    """(A, B, C) triples from three sequences of equal length."""
    a, b, c = list(a), list(b), list(c)
    if not len(a) == len(b) == len(c):
        raise ValueError(f"A, B and C differ in length: {len(a)}, {len(b)} and {len(c)}")
    return list(zip(a, b, c))


def _is_boolean(value: Any) -> bool:
    return isinstance(value, bool) or type(value).__name__ == "bool_"  # NumPy's too


def _real(value: Any, what: str) -> float:
    """VALUE as a binary64: ints, floats and NumPy numbers; never a bool, a
    string or None, which float() would take or turn into numbers."""
    if _is_boolean(value) or isinstance(value, (str, bytes, bytearray)) or value is None:
        raise ValueError(f"{what} must be a number, not {value!r}")
    try:
        return float(value)
    except OverflowError:
        raise ValueError(f"{what} = {value!r} is beyond the range of a binary64") from None
    except (TypeError, ValueError):
        raise ValueError(f"{what} must be a number, not {value!r}") from None


def _order(value: Any, what: str) -> int:
    """VALUE as an integer: Python and NumPy integers (operator.index), never
    a bool or a float."""
    if _is_boolean(value):
        raise ValueError(f"{what} must be an integer, not {value!r}")
    try:
        return operator.index(value)
    except TypeError:
        raise ValueError(f"{what} must be an integer, not {value!r}") from None


def _arrays(triples: Iterable[Sequence[float]]):
    if isinstance(triples, (str, bytes, bytearray)):
        raise ValueError(f"components must be a sequence of (A, B, C) triples, not {triples!r}")
    triples = list(triples)
    if len(triples) > MAX_COMPONENTS:
        raise ValueError(f"{len(triples)} components given; the library takes at most {MAX_COMPONENTS}")
    a, b, c = _Array(), _Array(), _Array()
    for index, triple in enumerate(triples, start=1):
        if isinstance(triple, (str, bytes, bytearray)):
            raise ValueError(f"component {index} must be an (A, B, C) triple, not {triple!r}")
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


def dll_rout12(components: Iterable[Sequence[float]], x: float, library: Optional[Library] = None) -> float:
    """DLL_ROUT12: the product over the components of the zero-order
    coefficient 2 sqrt(C) sqrt(2 pi) e^-Z I1(Z) / sqrt(B^2 X),
    Z = 4 sqrt(A) sqrt(C) / (B^2 X).

    components  up to 101 (A, B, C) triples of real numbers (N = their count;
                none gives 1.0); meaningful for A > 0, C > 0, B != 0
    x           the common scalar X, a real number > 0 (X <= 0 gives nan)
    library     a Library from load(..., routine="DLL_ROUT12"), else the one
                found as load() finds it
    """
    n, a, b, c = _arrays(components)
    x = ctypes.c_double(_real(x, "X"))
    res = ctypes.c_double(math.nan)
    _library(library, "DLL_ROUT12").routine(ctypes.byref(ctypes.c_int32(n)), a, b, c, ctypes.byref(x), None,
                                            ctypes.byref(res))
    return res.value


def _checked_orders(m: int, k1: int, k2: int, n: int) -> Tuple[int, int]:
    """K1 and K2 as the call passes them, after the checks: M in -1..20 and,
    for M >= 0, K1 and K2 among the N components given (M = -1 uses
    neither, so they pass as 0)."""
    if m < -1 or m > MAX_ORDER:
        raise ValueError(f"M = {m} is outside -1..{MAX_ORDER}")
    if m < 0:
        return 0, 0
    for name, k in (("K1", k1), ("K2", k2)):
        if k < 1 or k > MAX_COMPONENTS:
            raise ValueError(f"{name} = {k} is outside 1..{MAX_COMPONENTS}")
        if k > n:
            raise ValueError(f"{name} = {k} names a component that was not given (N = {n})")
    return k1, k2


def dll_rout(components: Iterable[Sequence[float]], w: float, x: float, m: int, k1: int, k2: int,
             library: Optional[Library] = None) -> float:
    """DLL_ROUT: W times the product of the zero-order coefficients of the
    components other than K1 and K2 times the integral from 0 to X of the
    product of the power series of components K1 and K2, the integrand kept
    to degree M.

    components  up to 101 (A, B, C) triples of real numbers, meaningful for
                A > 0, C > 0, B != 0
    w           the factor W, a real number
    x           the common scalar X and the upper limit, a real number > 0
    m           the highest order M, an integer in -1..20 (-1 gives +0.0)
    k1, k2      the singled-out components, integers counted from 1, at most
                the number of components given (not used when M = -1)
    library     a Library from load(), else the one found as load() finds it
    """
    n, a, b, c = _arrays(components)
    m, k1, k2 = _order(m, "M"), _order(k1, "K1"), _order(k2, "K2")
    k1, k2 = _checked_orders(m, k1, k2, n)
    args = [ctypes.c_double(_real(w, "W")), ctypes.c_double(_real(x, "X"))]
    orders = [ctypes.c_int32(m), ctypes.c_int32(k1), ctypes.c_int32(k2)]
    res = ctypes.c_double(math.nan)
    _library(library, "DLL_ROUT").routine(ctypes.byref(ctypes.c_int32(n)), a, b, c, ctypes.byref(args[0]),
                                          ctypes.byref(args[1]), *(ctypes.byref(v) for v in orders),
                                          ctypes.byref(res))
    return res.value


# ------------------------------------------------------ many evaluations


def _is_component_set(value: Any) -> bool:
    """A component set is a sequence of triples; a sequence of sets is one
    level deeper.  An empty sequence is one (empty) set."""
    try:
        first = value[0]
    except (IndexError, KeyError):
        return True
    except TypeError:
        return False
    try:
        inner = first[0]
    except (IndexError, TypeError, KeyError):
        return True
    try:
        inner[0]
    except (IndexError, TypeError, KeyError):
        return True  # first is a triple of numbers
    return False


def _reals(values: Any, what: str, count: int):
    """VALUES (a number or a one-dimensional sequence) as a float64 array of
    COUNT entries, a single number repeated."""
    import numpy

    if numpy.ndim(values) == 0:
        scalar = _real(values.item() if hasattr(values, "item") else values, what)
        return numpy.full(count, scalar, dtype=numpy.float64)
    array = numpy.asarray(values)
    if array.ndim != 1:
        raise ValueError(f"{what} must be a number or a one-dimensional sequence, not {array.ndim}-dimensional")
    if array.dtype.kind not in "iuf":  # bools, strings, objects: named entry by entry
        for index, value in enumerate(values):
            _real(value, f"{what}[{index}]")  # names the first entry refused
    return numpy.ascontiguousarray(array, dtype=numpy.float64)


def _count_of(*lengths: Optional[int]) -> int:
    given = {length for length in lengths if length is not None}
    if len(given) > 1:
        raise ValueError(f"the sequences differ in length: {sorted(given)}")
    return given.pop() if given else 1


def _length(values: Any) -> Optional[int]:
    import numpy

    return None if numpy.ndim(values) == 0 else len(values)


def _prepared_sets(component_sets: Any):
    """The host arrays of every evaluation: (N, A, B, C) per set, one for all
    evaluations when a single set is given."""
    if _is_component_set(component_sets):
        return [_arrays(component_sets)], None
    sets = [_arrays(one) for one in component_sets]
    return sets, len(sets)


# Below about 20 us a call, the interpreter's lock, which every call takes
# back on return, costs threads more than they gain (measured: DLL_ROUT12
# and DLL_ROUT up to M = 2 run slower on 2 threads than on 1); from M = 5
# on the calls are long enough to spread.
_SPREAD_FROM_ORDER = 5


def _run_spread(count: int, threads: Optional[int], run_range) -> None:
    """RUN_RANGE(first, end) over 0..COUNT in contiguous blocks, one per
    thread; ctypes lets go of the interpreter's lock during each call."""
    workers = max(1, min(threads if threads is not None else _usable_processors(), count))
    if workers == 1:
        run_range(0, count)
        return
    bounds = [count * k // workers for k in range(workers + 1)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=workers) as pool:
        for future in [pool.submit(run_range, bounds[k], bounds[k + 1]) for k in range(workers)]:
            future.result()


def dll_rout12_many(component_sets: Any, x: Any, threads: Optional[int] = None, library: Optional[Library] = None):
    """DLL_ROUT12 for many evaluations at once, as a NumPy float64 array.

    component_sets  one component set (as dll_rout12 takes it) used for every
                    evaluation, or a sequence of sets, one per evaluation
    x               a number, or a one-dimensional array or sequence of X, one
                    per evaluation
    threads         how many threads share the calls (default 1: a call is too
                    short to gain from threads)
    Each entry has the bits of the single call dll_rout12(set, x).
    """
    import numpy

    sets, set_count = _prepared_sets(component_sets)
    count = _count_of(set_count, _length(x))
    xs = _reals(x, "X", count)
    res = numpy.full(count, math.nan)
    routine = _library(library, "DLL_ROUT12").address_routine
    x_base, res_base = xs.ctypes.data, res.ctypes.data
    sizes = [ctypes.c_int32(n) for n, _, _, _ in sets]
    hosts = [(ctypes.addressof(size), ctypes.addressof(a), ctypes.addressof(b), ctypes.addressof(c))
             for size, (_, a, b, c) in zip(sizes, sets)]

    def run_range(first: int, end: int) -> None:
        if len(hosts) == 1:
            n, a, b, c = hosts[0]
            for i in range(first, end):
                routine(n, a, b, c, x_base + 8 * i, None, res_base + 8 * i)
        else:
            for i in range(first, end):
                n, a, b, c = hosts[i]
                routine(n, a, b, c, x_base + 8 * i, None, res_base + 8 * i)

    _run_spread(count, 1 if threads is None else threads, run_range)  # sizes and sets outlive the calls
    return res


def dll_rout_many(component_sets: Any, w: Any, x: Any, m: int, k1: int, k2: int, threads: Optional[int] = None,
                  library: Optional[Library] = None):
    """DLL_ROUT for many evaluations at once, as a NumPy float64 array.

    component_sets  one component set used for every evaluation, or a
                    sequence of sets, one per evaluation
    w, x            numbers, or one-dimensional arrays or sequences, one entry
                    per evaluation
    m, k1, k2       as for dll_rout, the same for every evaluation (K1 and K2
                    checked against every set)
    threads         how many threads share the calls (default: every processor
                    this process may use
                    from M = 5 on, else 1, since shorter calls lose more to
                    the interpreter's lock than threads gain)
    Each entry has the bits of the single call dll_rout(set, w, x, m, k1, k2).
    """
    import numpy

    m, k1, k2 = _order(m, "M"), _order(k1, "K1"), _order(k2, "K2")
    sets, set_count = _prepared_sets(component_sets)
    for n, _, _, _ in sets:
        k1_used, k2_used = _checked_orders(m, k1, k2, n)
    count = _count_of(set_count, _length(w), _length(x))
    ws, xs = _reals(w, "W", count), _reals(x, "X", count)
    res = numpy.full(count, math.nan)
    routine = _library(library, "DLL_ROUT").address_routine
    w_base, x_base, res_base = ws.ctypes.data, xs.ctypes.data, res.ctypes.data
    sizes = [ctypes.c_int32(n) for n, _, _, _ in sets]
    orders = [ctypes.c_int32(m), ctypes.c_int32(k1_used), ctypes.c_int32(k2_used)]
    m_at, k1_at, k2_at = (ctypes.addressof(v) for v in orders)
    hosts = [(ctypes.addressof(size), ctypes.addressof(a), ctypes.addressof(b), ctypes.addressof(c))
             for size, (_, a, b, c) in zip(sizes, sets)]

    def run_range(first: int, end: int) -> None:
        for i in range(first, end):
            n, a, b, c = hosts[0] if len(hosts) == 1 else hosts[i]
            routine(n, a, b, c, w_base + 8 * i, x_base + 8 * i, m_at, k1_at, k2_at, res_base + 8 * i)

    if threads is None and m < _SPREAD_FROM_ORDER:
        threads = 1
    _run_spread(count, threads, run_range)  # sizes, sets and orders outlive the calls
    return res


class _Accuracy(ctypes.Structure):
    """quarrix_accuracy of quarrix_reference.h."""
    _fields_ = [(name, ctypes.c_double) for name in (
        "res", "mathematics", "total_digits", "approximation_digits", "rounding_digits", "worst_bessel_error")] + [
        ("meaningful", ctypes.c_int32), ("rounding_measured", ctypes.c_int32),
        ("mathematics_text", ctypes.c_char * 64), ("steps_text", ctypes.c_char * 64),
        ("why", ctypes.c_char * 512), ("branch", ctypes.c_char * 512)]


def _reference_library(path: Optional[str | os.PathLike] = None):
    """The reference library (Quarrix_reference): PATH, else as load() looks."""
    if path is None:
        if "reference" in _cache:
            return _cache["reference"]
        name = _file_name("Quarrix_reference")
        candidates = []
        if os.environ.get("QUARRIX_LIBRARY_DIR"):
            candidates.append(os.path.join(os.environ["QUARRIX_LIBRARY_DIR"], name))
        candidates.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), name))
        path = next((c for c in candidates if os.path.exists(c)), name)
    try:
        dll = ctypes.CDLL(os.fspath(path))
    except OSError as error:
        raise OSError(f"cannot load the reference library {path}: {error}") from error
    dll.quarrix_reference_dll_rout12.argtypes = [ctypes.c_int32, _double_p, _double_p, _double_p, ctypes.c_double,
                                                 ctypes.c_double, ctypes.POINTER(_Accuracy)]
    dll.quarrix_reference_dll_rout.argtypes = [ctypes.c_int32, _double_p, _double_p, _double_p, ctypes.c_double,
                                               ctypes.c_double, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
                                               ctypes.c_double, ctypes.POINTER(_Accuracy)]
    dll.quarrix_reference_dll_rout12.restype = dll.quarrix_reference_dll_rout.restype = ctypes.c_int
    _cache["reference"] = dll
    return dll


def accuracy(components: Iterable[Sequence[float]], x: float, w: Optional[float] = None, m: Optional[int] = None,
             k1: Optional[int] = None, k2: Optional[int] = None, library: Optional[Library] = None,
             reference_library: Optional[str | os.PathLike] = None) -> dict:
    """How many digits of RES are right, in process: RES of the call
    (DLL_ROUT12 when W, M, K1 and K2 are all None, else DLL_ROUT) against
    the mathematics it approximates (exact Bessel functions, 100 digits).

    Returns a dict: res; mathematics (rounded to binary64) and
    mathematics_text (40 digits); correct_digits (RES against the
    mathematics); approximation_digits (the specified steps against the
    mathematics) and rounding_digits (RES against the steps), both None when
    binary64 rounds a Bessel argument across a switch of the steps (then
    split_note says where); worst_bessel_error; meaningful, and why in words
    when it is False.
    """
    n, a, b, c = _arrays(components)
    reference = _reference_library(reference_library)
    out = _Accuracy()
    if (w, m, k1, k2) == (None, None, None, None):
        res = dll_rout12(components, x, library=library)
        status = reference.quarrix_reference_dll_rout12(n, a, b, c, _real(x, "X"), res, ctypes.byref(out))
    else:
        res = dll_rout(components, w, x, m, k1, k2, library=library)
        k1_used, k2_used = _checked_orders(_order(m, "M"), _order(k1, "K1"), _order(k2, "K2"), n)
        status = reference.quarrix_reference_dll_rout(n, a, b, c, _real(w, "W"), _real(x, "X"), _order(m, "M"),
                                                       k1_used, k2_used, res, ctypes.byref(out))
    if status != 0:
        raise RuntimeError(out.why.decode())
    measured = bool(out.rounding_measured)
    return {
        "res": res,
        "mathematics": out.mathematics,
        "mathematics_text": out.mathematics_text.decode(),
        "correct_digits": out.total_digits,
        "approximation_digits": out.approximation_digits if measured else None,
        "rounding_digits": out.rounding_digits if measured else None,
        "split_note": "" if measured else out.branch.decode(),
        "worst_bessel_error": out.worst_bessel_error,
        "meaningful": bool(out.meaningful),
        "why": out.why.decode(),
    }


def reference(components: Iterable[Sequence[float]], x: float, w: Optional[float] = None, m: Optional[int] = None,
              k1: Optional[int] = None, k2: Optional[int] = None,
              reference_library: Optional[str | os.PathLike] = None) -> float:
    """The value of the mathematics the call approximates (exact Bessel
    functions), rounded once to binary64: for users who want the
    mathematics rather than the routines' own bits.  Arguments as for
    accuracy()."""
    n, a, b, c = _arrays(components)
    lib = _reference_library(reference_library)
    out = _Accuracy()
    if (w, m, k1, k2) == (None, None, None, None):
        status = lib.quarrix_reference_dll_rout12(n, a, b, c, _real(x, "X"), 0.0, ctypes.byref(out))
    else:
        m_used = _order(m, "M")
        k1_used, k2_used = _checked_orders(m_used, _order(k1, "K1"), _order(k2, "K2"), n)
        status = lib.quarrix_reference_dll_rout(n, a, b, c, _real(w, "W"), _real(x, "X"), m_used, k1_used, k2_used,
                                                0.0, ctypes.byref(out))
    if status != 0:
        raise RuntimeError(out.why.decode())
    return out.mathematics
