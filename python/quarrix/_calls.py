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

    components  up to 101 (A, B, C) triples of real numbers (N = their count;
                none gives 1.0); meaningful for A > 0, C > 0, B != 0
    x           the common scalar X, a real number > 0 (X <= 0 gives nan)
    library     a Library from load(..., routine="DLL_ROUT12"), else the one
                found as load() finds it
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

    components  up to 101 (A, B, C) triples of real numbers, meaningful for
                A > 0, C > 0, B != 0
    w           the factor W, a real number
    x           the common scalar X and the upper limit, a real number > 0
    m           the highest order M, an integer in -1..20 (-1 gives +0.0)
    k1, k2      the singled-out components, integers counted from 1, at most
                the number of components given (not used when M = -1)
    library     a Library from load(), else the one found as load() finds it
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
