"""DLL_ROUT12 and DLL_ROUT, one checked call each."""

from __future__ import annotations

import ctypes
import math
from typing import Iterable, Optional, Sequence

from ._checks import arrays, checked_orders, order, real
from ._loader import Library, library_for


def dll_rout12(components: Iterable[Sequence[float]], x: float, library: Optional[Library] = None) -> float:
    """DLL_ROUT12: the product over the components of the zero-order
    coefficient 2 sqrt(C) sqrt(2 pi) e^-Z I1(Z) / sqrt(B^2 X),
    Z = 4 sqrt(A) sqrt(C) / (B^2 X).

    Parameters
    ----------
    components : sequence of (A, B, C)
        Up to 101 triples of real numbers (N = their count; none gives
        1.0); meaningful for A > 0, C > 0, B != 0.
    x : float
        The common scalar X, a real number > 0 (X <= 0 gives nan).
    library : Library, optional
        From load(..., routine="DLL_ROUT12"); else the one found as load()
        finds it.

    Returns
    -------
    float
        RES, the bits of the C call.

    Raises
    ------
    ValueError
        For a value that is not a real number, or more than 101 components.

    Examples
    --------
    >>> quarrix.dll_rout12([(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)], 2.0)  # doctest: +SKIP
    0.3996421194857192
    """
    n, a, b, c = arrays(components)
    x = ctypes.c_double(real(x, "X"))
    res = ctypes.c_double(math.nan)
    library_for(library, "DLL_ROUT12").routine(ctypes.byref(ctypes.c_int32(n)), a, b, c, ctypes.byref(x), None,
                                            ctypes.byref(res))
    return res.value


def dll_rout(components: Iterable[Sequence[float]], w: float, x: float, m: int, k1: int, k2: int,
             library: Optional[Library] = None) -> float:
    """DLL_ROUT: W times the product of the zero-order coefficients of the
    components other than K1 and K2 times the integral from 0 to X of the
    product of the power series of components K1 and K2, the integrand kept
    to degree M.

    Parameters
    ----------
    components : sequence of (A, B, C)
        Up to 101 triples of real numbers, meaningful for A > 0, C > 0,
        B != 0.
    w : float
        The factor W, a real number.
    x : float
        The common scalar X and the upper limit, a real number > 0.
    m : int
        The highest order M, -1..20 (-1 gives +0.0).
    k1, k2 : int
        The singled-out components, counted from 1, at most the number of
        components given (not used when M = -1).
    library : Library, optional
        From load(); else the one found as load() finds it.

    Returns
    -------
    float
        RES, the bits of the C call.

    Raises
    ------
    ValueError
        For a value that is not a real number or an integer where one is
        asked for, M outside -1..20, K1 or K2 outside the components.

    Examples
    --------
    >>> quarrix.dll_rout([(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)], 1.5, 2.0, 8, 1, 3)  # doctest: +SKIP
    24.626541272352096
    """
    n, a, b, c = arrays(components)
    m, k1, k2 = order(m, "M"), order(k1, "K1"), order(k2, "K2")
    k1, k2 = checked_orders(m, k1, k2, n)
    args = [ctypes.c_double(real(w, "W")), ctypes.c_double(real(x, "X"))]
    orders = [ctypes.c_int32(m), ctypes.c_int32(k1), ctypes.c_int32(k2)]
    res = ctypes.c_double(math.nan)
    library_for(library, "DLL_ROUT").routine(ctypes.byref(ctypes.c_int32(n)), a, b, c, ctypes.byref(args[0]),
                                          ctypes.byref(args[1]), *(ctypes.byref(v) for v in orders),
                                          ctypes.byref(res))
    return res.value
