"""The mathematics that DLL_ROUT12 and DLL_ROUT stand for, with an error
bound, through the evaluator library (Quarrix_math: exact modified Bessel
functions, double-double arithmetic with a running error bound, 256 bits
where that is not enough)."""

from __future__ import annotations

import ctypes
import math
import os
from typing import Any, Iterable, Optional, Sequence, Tuple

from ._batch import (_address, _by_orders, _checked_threads, _numpy, _orders_vary, _prepared_rout, _prepared_rout12,
                     _result, _spread, _unshared)
from ._checks import arrays, checked_orders, order, real
from ._limits import double_p
from . import _loader
from ._loader import file_name, find_library

_STATUS = {1: "more than 101 components", 2: "M above 20", 3: "K1 outside the components",
           4: "K2 outside the components", 5: "a null pointer where the call reads or writes"}


class MathResult(tuple):
    """The mathematics of one call: a ``(value, bound)`` pair, as callers
    unpack it, that also says whether the value is certified.

    Attributes
    ----------
    value : float
        The binary64 value of the mathematics.
    bound : float
        A bound on its relative error, never below the true one (inf: not
        even the magnitude is known, the value is then nan).
    correctly_rounded : bool
        True when the value is proven to be the exact mathematics rounded to
        the nearest binary64 (ties to even); False: not proven.
    bits : int
        The precision that gave the value: 106 (double-double) or 256.
    absolute_bound : float
        A bound on ``|value - exact|``, rounded up.  Where the evaluation's
        interval holds zero (a mathematics that is exactly 0, say) the value
        is 0.0, ``bound`` is inf (no relative bound exists) and this is the
        bound there is.

    Examples
    --------
    >>> value, bound = quarrix.math_rout12([(1.0, 1.0, 1.0)], 2.0)  # doctest: +SKIP
    """

    def __new__(cls, value: float, bound: float, correctly_rounded: bool, bits: int,
                absolute_bound: float = math.inf) -> "MathResult":
        self = super().__new__(cls, (value, bound))
        self.correctly_rounded = correctly_rounded
        self.bits = bits
        self.absolute_bound = absolute_bound
        return self

    def __reduce__(self):
        # Pickled with every field, so that a result crosses to a process
        # pool's or a cluster's workers and back.
        return (MathResult, (self[0], self[1], self.correctly_rounded, self.bits, self.absolute_bound))

    @property
    def value(self) -> float:
        return self[0]

    @property
    def bound(self) -> float:
        return self[1]

    def __repr__(self) -> str:
        return (f"MathResult(value={self[0]!r}, bound={self[1]!r}, correctly_rounded={self.correctly_rounded!r}, "
                f"bits={self.bits!r}, absolute_bound={self.absolute_bound!r})")


class _CertifiedResult(ctypes.Structure):
    _fields_ = [("value", ctypes.c_double), ("bound", ctypes.c_double), ("bits", ctypes.c_int32),
                ("correctly_rounded", ctypes.c_int32)]


class _BoundedResult(ctypes.Structure):
    _fields_ = [("value", ctypes.c_double), ("bound", ctypes.c_double), ("absolute_bound", ctypes.c_double),
                ("bits", ctypes.c_int32), ("correctly_rounded", ctypes.c_int32)]


def _math_library(path: Optional[str | os.PathLike] = None):
    """Quarrix_math: PATH, else where load() looks for the libraries."""
    key = ("math", None if path is None else os.fspath(path))
    if key in _loader._cache:
        return _loader._cache[key]
    where = find_library(file_name("Quarrix_math")) if path is None else os.fspath(path)
    try:
        dll = ctypes.CDLL(where)
    except OSError as error:
        raise OSError(f"cannot load the mathematics library {where}: {error}") from error
    i32, i64, f64, p = ctypes.c_int32, ctypes.c_int64, ctypes.c_double, ctypes.c_void_p
    dll.quarrix_math_dll_rout12.argtypes = [i32, double_p, double_p, double_p, f64, double_p, double_p]
    dll.quarrix_math_dll_rout.argtypes = [i32, double_p, double_p, double_p, f64, f64, i32, i32, i32, double_p,
                                          double_p]
    certified = ctypes.POINTER(_CertifiedResult)
    dll.quarrix_math_certify_dll_rout12.argtypes = [i32, double_p, double_p, double_p, f64, certified]
    dll.quarrix_math_certify_dll_rout.argtypes = [i32, double_p, double_p, double_p, f64, f64, i32, i32, i32,
                                                  certified]
    bounded = ctypes.POINTER(_BoundedResult)
    dll.quarrix_math_bounded_dll_rout12.argtypes = [i32, double_p, double_p, double_p, f64, bounded]
    dll.quarrix_math_bounded_dll_rout.argtypes = [i32, double_p, double_p, double_p, f64, f64, i32, i32, i32,
                                                  bounded]
    dll.quarrix_math_rout12_many.argtypes = [i64, p, i64, p, i64, p, i64, p, p]
    dll.quarrix_math_rout_many.argtypes = [i64, p, i64, p, i64, p, i64, p, i64, i32, i32, i32, p, p]
    for function in (dll.quarrix_math_dll_rout12, dll.quarrix_math_dll_rout, dll.quarrix_math_rout12_many,
                     dll.quarrix_math_rout_many, dll.quarrix_math_certify_dll_rout12,
                     dll.quarrix_math_certify_dll_rout, dll.quarrix_math_bounded_dll_rout12,
                     dll.quarrix_math_bounded_dll_rout):
        function.restype = ctypes.c_int
    _loader._cache[key] = dll
    return dll


def _checked(status: int) -> None:
    if status != 0:
        raise ValueError(f"the mathematics library refused the call: {_STATUS.get(status, status)}")


def _math_result(out: _BoundedResult) -> MathResult:
    return MathResult(out.value, out.bound, bool(out.correctly_rounded), out.bits, out.absolute_bound)


def math_rout12(components: Iterable[Sequence[float]], x: float,
                library: Optional[str | os.PathLike] = None) -> MathResult:
    """The mathematics of DLL_ROUT12: the product over the components of
    2 sqrt(C) sqrt(2 pi) e^-Z I1(Z) / sqrt(B^2 X) with the exact Bessel
    function, as the binary64 nearest it with a bound on its relative error.

    Parameters
    ----------
    components : sequence of (A, B, C)
        As dll_rout12 takes them.
    x : float
        The common scalar X.
    library : str or os.PathLike, optional
        A path to Quarrix_math; else it is found as load() finds the
        routines.

    Returns
    -------
    MathResult
        Unpacks as (value, bound): the bound is never below the true
        relative error, and at most 1e-14 unless it says that the value
        cannot be settled to it (inf: not even the magnitude is known, the
        value is then nan).  Outside the domain (A < 0, C < 0, B = 0,
        X <= 0, not finite) the value is nan and the bound inf.  Its
        correctly_rounded says whether the value is proven to be the exact
        one correctly rounded.

    Raises
    ------
    ValueError
        For the arguments dll_rout12 refuses.

    Examples
    --------
    >>> value, bound = quarrix.math_rout12([(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)], 2.0)  # doctest: +SKIP
    >>> value, bound  # doctest: +SKIP
    (0.3996421045988088, 6.408565316763838e-17)
    """
    n, a, b, c = arrays(components)
    out = _BoundedResult(math.nan, math.inf, math.inf, 0, 0)
    _checked(_math_library(library).quarrix_math_bounded_dll_rout12(n, a, b, c, real(x, "X"), ctypes.byref(out)))
    return _math_result(out)


def math_rout(components: Iterable[Sequence[float]], w: float, x: float, m: int, k1: int, k2: int,
              library: Optional[str | os.PathLike] = None) -> MathResult:
    """The mathematics of DLL_ROUT (W times the product of the other
    components' coefficients times the integral from 0 to X of the product
    of the series of K1 and K2, kept to degree M), with exact Bessel
    functions, as math_rout12 gives it.

    Parameters
    ----------
    components : sequence of (A, B, C)
    w, x : float
    m, k1, k2 : int
        As dll_rout takes them, checked the same way.
    library : str or os.PathLike, optional
        A path to Quarrix_math.

    Returns
    -------
    MathResult
        (value, bound), as math_rout12's.

    Examples
    --------
    >>> quarrix.math_rout([(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)], 1.5, 2.0, 8, 1, 3)  # doctest: +SKIP
    MathResult(value=24.626540882013174, bound=4.105660527901971e-17, correctly_rounded=True, bits=106)
    """
    n, a, b, c = arrays(components)
    m, k1, k2 = order(m, "M"), order(k1, "K1"), order(k2, "K2")
    k1, k2 = checked_orders(m, k1, k2, n)
    out = _BoundedResult(math.nan, math.inf, math.inf, 0, 0)
    _checked(_math_library(library).quarrix_math_bounded_dll_rout(n, a, b, c, real(w, "W"), real(x, "X"), m, k1,
                                                                  k2, ctypes.byref(out)))
    return _math_result(out)


def _outputs(out: Any, shape, inputs, numpy):
    """(values, bounds) to return and the two arrays written: OUT's pair
    (each checked as dll_rout_many's out=), or new arrays; arrays of OUT that
    may share memory with INPUTS are written apart and copied in at the end."""
    if out is None:
        returned = (_result(None, shape, numpy), _result(None, shape, numpy))
    else:
        if not (isinstance(out, tuple) and len(out) == 2):
            raise ValueError("out must be a pair (values, bounds) of float64 arrays")
        returned = (_result(out[0], shape, numpy), _result(out[1], shape, numpy))
        if numpy.may_share_memory(returned[0], returned[1]):
            raise ValueError("out's values and bounds must not share memory")
    return returned, tuple(_unshared(r, inputs, numpy) for r in returned)


def _copied_back(returned, written):
    for r, w in zip(returned, written):
        if r is not w:
            r[...] = w
    return returned


def math_rout12_many(component_sets: Any, x: Any, threads: Optional[int] = None,
                     library: Optional[str | os.PathLike] = None,
                     out: Any = None) -> Tuple["numpy.ndarray", "numpy.ndarray"]:  # noqa: F821
    """math_rout12 for many evaluations, broadcast as dll_rout12_many
    broadcasts them.

    Parameters
    ----------
    component_sets, x, threads
        As dll_rout12_many takes them.
    library : str or os.PathLike, optional
        A path to Quarrix_math.
    out : tuple of two numpy.ndarray, optional
        (values, bounds): writable C-contiguous float64 arrays of the
        broadcast shape that receive the results.

    Returns
    -------
    tuple of two numpy.ndarray
        (values, bounds), each entry as math_rout12 gives it.

    Examples
    --------
    >>> values, bounds = quarrix.math_rout12_many([(1.0, 1.0, 1.0)], [1.0, 2.0])  # doctest: +SKIP
    """
    numpy = _numpy()
    threads, shape, runs, _, _, xv, x_stride, *_ = _prepared_rout12(component_sets, x, threads, numpy)
    returned, (values_out, bounds_out) = _outputs(out, shape, (runs.values, runs.sizes, xv), numpy)
    flat_values, flat_bounds = values_out.reshape(-1), bounds_out.reshape(-1)
    dll = _math_library(library)

    def run_block(first: int, end: int) -> None:
        _checked(dll.quarrix_math_rout12_many(end - first, *runs.at(first), _address(xv, first, x_stride), x_stride,
                                              _address(flat_values, first, 1), _address(flat_bounds, first, 1)))

    _spread(flat_values.size, threads, 256, runs.blocks(run_block))
    return _copied_back(returned, (values_out, bounds_out))


def math_rout_many(component_sets: Any, w: Any, x: Any, m: int, k1: int, k2: int, threads: Optional[int] = None,
                   library: Optional[str | os.PathLike] = None,
                   out: Any = None) -> Tuple["numpy.ndarray", "numpy.ndarray"]:  # noqa: F821
    """math_rout for many evaluations, broadcast as dll_rout_many broadcasts
    them (M, K1 and K2 may be arrays that broadcast with the rest).

    Parameters
    ----------
    component_sets, w, x, m, k1, k2, threads
        As dll_rout_many takes them.
    library : str or os.PathLike, optional
        A path to Quarrix_math.
    out : tuple of two numpy.ndarray, optional
        As for math_rout12_many.

    Returns
    -------
    tuple of two numpy.ndarray
        (values, bounds), each entry as math_rout gives it.

    Examples
    --------
    >>> values, bounds = quarrix.math_rout_many([(1.0, 1.0, 1.0)], 1.5, [1.0, 2.0], 2, 1, 1)  # doctest: +SKIP
    """
    numpy = _numpy()
    if _orders_vary(m, k1, k2, numpy):
        _checked_threads(threads)
        pair = _by_orders(lambda s, wv, xv, mv, a, b: math_rout_many(s, wv, xv, mv, a, b, threads, library),
                          component_sets, w, x, m, k1, k2, 2, numpy)
        if out is None:
            return pair
        returned, _ = _outputs(out, pair[0].shape, (), numpy)
        for r, p in zip(returned, pair):
            r[...] = p
        return returned
    threads, shape, runs, wv, w_stride, xv, x_stride, m, k1_used, k2_used = \
        _prepared_rout(component_sets, w, x, m, k1, k2, threads, numpy)
    returned, (values_out, bounds_out) = _outputs(out, shape, (runs.values, runs.sizes, wv, xv), numpy)
    flat_values, flat_bounds = values_out.reshape(-1), bounds_out.reshape(-1)
    dll = _math_library(library)

    def run_block(first: int, end: int) -> None:
        _checked(dll.quarrix_math_rout_many(end - first, *runs.at(first), _address(wv, first, w_stride), w_stride,
                                            _address(xv, first, x_stride), x_stride, m, k1_used, k2_used,
                                            _address(flat_values, first, 1), _address(flat_bounds, first, 1)))

    _spread(flat_values.size, threads, 16, runs.blocks(run_block))
    return _copied_back(returned, (values_out, bounds_out))
