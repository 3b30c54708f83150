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

The mathematics the routines stand for, with exact Bessel functions and a
bound on the relative error (RES itself can be far from it):
``math_rout12(components, x)`` and ``math_rout(components, w, x, m, k1, k2)``
return ``(value, bound)`` (a ``MathResult``, whose ``correctly_rounded``
says whether the value is proven correctly rounded); ``math_rout12_many`` and ``math_rout_many`` return
two arrays.  Every value meets 1e-14 unless its bound says it cannot.

For fitting: ``math_rout12_gradient`` and ``math_rout_gradient`` give the
value and its partial derivatives with respect to every A, B, C, X and W,
each with a bound (a ``Gradient``); their ``_many`` forms give a
``GradientMany`` whose ``jacobian()`` is ready for SciPy's
``least_squares(jac=...)`` and ``curve_fit(jac=...)`` (docs/fitting.md).

The libraries are found in $QUARRIX_LIBRARY_DIR, in this package's folder
(where an installed wheel keeps them), or by the system's loader;
``load(path)`` opens one by explicit path.
"""

from ._accuracy import accuracy, reference
from ._batch import dll_rout12_many, dll_rout_many
from ._calls import dll_rout, dll_rout12
from ._checks import arrays as _arrays, checked_orders as _checked_orders, components  # noqa: F401 (the rule test)
from ._limits import MAX_COMPONENTS, MAX_ORDER, Component  # noqa: F401
from ._loader import Library, load
from ._gradient import (Gradient, GradientMany, math_rout12_gradient, math_rout12_gradient_many, math_rout_gradient,
                        math_rout_gradient_many)
from ._mathematics import MathResult, math_rout, math_rout12, math_rout12_many, math_rout_many

__all__ = ["accuracy", "reference", "components", "dll_rout", "dll_rout12", "dll_rout_many", "dll_rout12_many", "load",
           "Library", "MathResult", "MAX_COMPONENTS", "MAX_ORDER", "math_rout", "math_rout12", "math_rout_many",
           "math_rout12_many", "Gradient", "GradientMany", "math_rout_gradient", "math_rout12_gradient",
           "math_rout_gradient_many", "math_rout12_gradient_many", "__version__"]

__version__ = "1.3.0"
