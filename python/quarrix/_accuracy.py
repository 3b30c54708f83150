"""How many digits of RES are right, against the mathematics, through the
reference library (Quarrix_reference: exact Bessel functions, 100 digits)."""

from __future__ import annotations

import ctypes
import os
from typing import Any, Iterable, Optional, Sequence

from ._calls import dll_rout, dll_rout12
from ._checks import arrays, checked_orders, order, real
from ._limits import double_p
from . import _loader
from ._loader import Library, file_name, find_library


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
        if "reference" in _loader._cache:
            return _loader._cache["reference"]
        path = find_library(file_name("Quarrix_reference"))
    try:
        dll = ctypes.CDLL(os.fspath(path))
    except OSError as error:
        raise OSError(f"cannot load the reference library {path}: {error}") from error
    dll.quarrix_reference_dll_rout12.argtypes = [ctypes.c_int32, double_p, double_p, double_p, ctypes.c_double,
                                                 ctypes.c_double, ctypes.POINTER(_Accuracy)]
    dll.quarrix_reference_dll_rout.argtypes = [ctypes.c_int32, double_p, double_p, double_p, ctypes.c_double,
                                               ctypes.c_double, ctypes.c_int32, ctypes.c_int32, ctypes.c_int32,
                                               ctypes.c_double, ctypes.POINTER(_Accuracy)]
    dll.quarrix_reference_dll_rout12.restype = dll.quarrix_reference_dll_rout.restype = ctypes.c_int
    _loader._cache["reference"] = dll
    return dll


def _keywords_only(name: str, positional: tuple, x: Any) -> None:
    """Refuses positional W and X: this function once took (components, x,
    w, ...), the reverse of dll_rout's (components, w, x, ...), so an old
    positional call must fail in words rather than swap W and X."""
    if positional:
        raise TypeError(f"{name}() takes x, w, m, k1 and k2 as keywords only (x=..., w=...): its positional "
                        f"order used to be (components, x, w, ...), the reverse of dll_rout's (components, w, x, ...)")
    if x is None:
        raise TypeError(f"{name}() needs the keyword x=")


def accuracy(components: Iterable[Sequence[float]], *positional: Any, x: Optional[float] = None,
             w: Optional[float] = None,
             m: Optional[int] = None, k1: Optional[int] = None, k2: Optional[int] = None,
             library: Optional[Library] = None, reference_library: Optional[str | os.PathLike] = None) -> dict:
    """How many digits of RES are right, in process: RES of the call
    (DLL_ROUT12 when W, M, K1 and K2 are all None, else DLL_ROUT) against
    the mathematics it approximates (exact Bessel functions, 100 digits).

    Parameters
    ----------
    components : sequence of (A, B, C)
        As dll_rout12 and dll_rout take them.
    x, w : float
        Keywords only; w (with m, k1, k2) selects DLL_ROUT.
    m, k1, k2 : int, optional
        Keywords only, as dll_rout takes them.
    library : Library, optional
        The routine library whose RES is assessed.
    reference_library : str or os.PathLike, optional
        A path to Quarrix_reference.

    Returns
    -------
    dict
        res; mathematics (rounded to binary64) and mathematics_text (40
        digits); correct_digits (RES against the mathematics);
        approximation_digits (the specified steps against the mathematics)
        and rounding_digits (RES against the steps), both None when binary64
        rounds a Bessel argument across a switch of the steps (then
        split_note says where); worst_bessel_error; meaningful, and why in
        words when it is False.

    Raises
    ------
    ValueError
        For the arguments the routines' calls refuse.

    Examples
    --------
    >>> quarrix.accuracy([(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)], x=2.0, w=1.5, m=8, k1=1,
    ...                  k2=3)["correct_digits"]  # doctest: +SKIP
    7.8...
    """
    _keywords_only("accuracy", positional, x)
    n, a, b, c = arrays(components)
    reference = _reference_library(reference_library)
    out = _Accuracy()
    if (w, m, k1, k2) == (None, None, None, None):
        res = dll_rout12(components, x, library=library)
        status = reference.quarrix_reference_dll_rout12(n, a, b, c, real(x, "X"), res, ctypes.byref(out))
    else:
        res = dll_rout(components, w, x, m, k1, k2, library=library)
        k1_used, k2_used = checked_orders(order(m, "M"), order(k1, "K1"), order(k2, "K2"), n)
        status = reference.quarrix_reference_dll_rout(n, a, b, c, real(w, "W"), real(x, "X"), order(m, "M"),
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


def reference(components: Iterable[Sequence[float]], *positional: Any, x: Optional[float] = None,
              w: Optional[float] = None,
              m: Optional[int] = None, k1: Optional[int] = None, k2: Optional[int] = None,
              reference_library: Optional[str | os.PathLike] = None) -> float:
    """The value of the mathematics the call approximates (exact Bessel
    functions, 100 digits' working precision), rounded once to binary64:
    for users who want the mathematics rather than the routines' own bits
    (math_rout and math_rout12 give it faster, with a bound).

    Parameters
    ----------
    components : sequence of (A, B, C)
    x, w, m, k1, k2
        As for accuracy(), by keyword.
    reference_library : str or os.PathLike, optional
        A path to Quarrix_reference.

    Returns
    -------
    float
        The mathematics as binary64.

    Examples
    --------
    >>> quarrix.reference([(1.0, 1.0, 1.0)], x=2.0)  # doctest: +SKIP
    0.7631097614219459
    """
    _keywords_only("reference", positional, x)
    n, a, b, c = arrays(components)
    lib = _reference_library(reference_library)
    out = _Accuracy()
    if (w, m, k1, k2) == (None, None, None, None):
        status = lib.quarrix_reference_dll_rout12(n, a, b, c, real(x, "X"), 0.0, ctypes.byref(out))
    else:
        m_used = order(m, "M")
        k1_used, k2_used = checked_orders(m_used, order(k1, "K1"), order(k2, "K2"), n)
        status = lib.quarrix_reference_dll_rout(n, a, b, c, real(w, "W"), real(x, "X"), m_used, k1_used, k2_used,
                                                0.0, ctypes.byref(out))
    if status != 0:
        raise RuntimeError(out.why.decode())
    return out.mathematics
