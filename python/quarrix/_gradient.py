"""The gradient of the mathematics for fitting: the partial derivatives of
math_rout12 and math_rout with respect to every A, B, C, X and W, each with
a bound on its relative error (the evaluator's running analysis applied to
the derivatives' closed forms; nothing is differenced)."""

from __future__ import annotations

import ctypes
import math
import os
from typing import Any, Iterable, NamedTuple, Optional, Sequence

from ._batch import _address, _numpy, _prepared_rout, _prepared_rout12, _spread
from ._checks import arrays, checked_orders, order, real
from ._limits import double_p
from ._mathematics import MathResult, _BoundedResult, _checked, _math_library, _math_result


class _Derivative(ctypes.Structure):
    _fields_ = [("value", ctypes.c_double), ("bound", ctypes.c_double), ("absolute_bound", ctypes.c_double)]


_derivative_p = ctypes.POINTER(_Derivative)


def _gradient_library(path):
    dll = _math_library(path)
    if not getattr(dll, "_quarrix_gradient_typed", False):
        i32, f64 = ctypes.c_int32, ctypes.c_double
        bounded = ctypes.POINTER(_BoundedResult)
        dll.quarrix_math_bounded_gradient_dll_rout12.argtypes = [i32, double_p, double_p, double_p, f64, bounded] + \
            [_derivative_p] * 4
        dll.quarrix_math_bounded_gradient_dll_rout.argtypes = [i32, double_p, double_p, double_p, f64, f64, i32, i32,
                                                               i32, bounded] + [_derivative_p] * 5
        dll.quarrix_math_bounded_gradient_dll_rout12.restype = ctypes.c_int
        dll.quarrix_math_bounded_gradient_dll_rout.restype = ctypes.c_int
        i64, p = ctypes.c_int64, ctypes.c_void_p
        dll.quarrix_math_rout12_gradient_many.argtypes = [i64, p, i64, p, i64, p, i64, i64] + [p] * 6
        dll.quarrix_math_rout_gradient_many.argtypes = [i64, p, i64, p, i64, p, i64, p, i64, i32, i32, i32, i64] + \
            [p] * 8
        dll.quarrix_math_rout12_gradient_many.restype = ctypes.c_int
        dll.quarrix_math_rout_gradient_many.restype = ctypes.c_int
        dll._quarrix_gradient_typed = True
    return dll


class Gradient(NamedTuple):
    """The mathematics of one call and its partial derivatives.

    Attributes
    ----------
    value : MathResult
        As math_rout12 / math_rout give it (the same bits), unpacking as
        ``(value, bound)``.
    dA, dB, dC : numpy.ndarray, shape (N,)
        The derivatives with respect to each component's A, B and C.
    dA_bound, dB_bound, dC_bound : numpy.ndarray, shape (N,)
        Bounds on their relative errors, never below the true ones (inf,
        with a nan derivative, where it does not exist or cannot be
        bounded: an A or C of 0, outside the domain).
    dX, dX_bound, dW, dW_bound : float
        The derivatives with respect to X and W (dW is 0 for DLL_ROUT12)
        and their bounds.
    dA_absolute_bound, dB_absolute_bound, dC_absolute_bound : numpy.ndarray
    dX_absolute_bound, dW_absolute_bound : float
        Bounds on each derivative's absolute error, rounded up: where a
        derivative is 0 within its interval (value 0.0, relative bound inf)
        the bound there is.

    Examples
    --------
    >>> g = quarrix.math_rout_gradient([(1, 1, 1), (2, 0.5, 1)], 1.0, 0.5, 8, 1, 2)  # doctest: +SKIP
    >>> g.dB[1], g.dB_bound[1]  # doctest: +SKIP
    """
    value: MathResult
    dA: Any
    dB: Any
    dC: Any
    dX: float
    dW: float
    dA_bound: Any
    dB_bound: Any
    dC_bound: Any
    dX_bound: float
    dW_bound: float
    dA_absolute_bound: Any = None
    dB_absolute_bound: Any = None
    dC_absolute_bound: Any = None
    dX_absolute_bound: float = math.inf
    dW_absolute_bound: float = math.inf

    def jacobian_row(self):
        """The derivatives with respect to the components in the order of
        numpy.ravel(components): A1, B1, C1, A2, ... (3N entries)."""
        numpy = _numpy()
        return numpy.stack([self.dA, self.dB, self.dC], axis=1).reshape(-1)


def _derivatives(n: int):
    return tuple((_Derivative * max(n, 1))() for _ in range(3)), _Derivative(), _Derivative()


def _gradient_of(value, n, d_abc, d_x, d_w, numpy) -> Gradient:
    columns = [numpy.array([d[i].value for i in range(n)], dtype=numpy.float64) for d in d_abc]
    bounds = [numpy.array([d[i].bound for i in range(n)], dtype=numpy.float64) for d in d_abc]
    absolute = [numpy.array([d[i].absolute_bound for i in range(n)], dtype=numpy.float64) for d in d_abc]
    return Gradient(_math_result(value), *columns, d_x.value, d_w.value, *bounds, d_x.bound, d_w.bound, *absolute,
                    d_x.absolute_bound, d_w.absolute_bound)


def math_rout12_gradient(components: Iterable[Sequence[float]], x: float,
                         library: Optional[str | os.PathLike] = None) -> Gradient:
    """The value of math_rout12(components, x) and its partial derivatives
    with respect to every component's A, B, C and to X, each with a bound
    on its relative error (a Gradient; dW is 0).

    Parameters
    ----------
    components, x, library
        As math_rout12 takes them.

    Returns
    -------
    Gradient
        The value (a MathResult) and the derivatives with their bounds.

    Raises
    ------
    ValueError
        For the arguments math_rout12 refuses.

    Examples
    --------
    >>> g = quarrix.math_rout12_gradient([(1.0, 1.0, 1.0), (2.0, 0.5, 1.0)], 2.0)  # doctest: +SKIP
    >>> g.value.value, g.dA, g.dX  # doctest: +SKIP
    """
    numpy = _numpy()
    n, a, b, c = arrays(components)
    value = _BoundedResult(math.nan, math.inf, math.inf, 0, 0)
    d_abc, d_x, d_w = _derivatives(n)
    _checked(_gradient_library(library).quarrix_math_bounded_gradient_dll_rout12(n, a, b, c, real(x, "X"),
                                                                         ctypes.byref(value), *d_abc,
                                                                         ctypes.byref(d_x)))
    return _gradient_of(value, n, d_abc, d_x, d_w, numpy)


def math_rout_gradient(components: Iterable[Sequence[float]], w: float, x: float, m: int, k1: int, k2: int,
                       library: Optional[str | os.PathLike] = None) -> Gradient:
    """The value of math_rout(components, w, x, m, k1, k2) and its partial
    derivatives with respect to every component's A, B, C, to X and to W,
    each with a bound on its relative error (a Gradient).

    Parameters
    ----------
    components, w, x, m, k1, k2, library
        As math_rout takes them.

    Returns
    -------
    Gradient
        The value (a MathResult) and the derivatives with their bounds.

    Raises
    ------
    ValueError
        For the arguments math_rout refuses.

    Examples
    --------
    >>> g = quarrix.math_rout_gradient([(1, 1, 1), (2, 0.5, 1)], 1.0, 0.5, 8, 1, 2)  # doctest: +SKIP
    >>> g.dC, g.dW  # doctest: +SKIP
    """
    numpy = _numpy()
    n, a, b, c = arrays(components)
    m, k1, k2 = order(m, "M"), order(k1, "K1"), order(k2, "K2")
    k1, k2 = checked_orders(m, k1, k2, n)
    value = _BoundedResult(math.nan, math.inf, math.inf, 0, 0)
    d_abc, d_x, d_w = _derivatives(n)
    _checked(_gradient_library(library).quarrix_math_bounded_gradient_dll_rout(n, a, b, c, real(w, "W"), real(x, "X"), m,
                                                                       k1, k2, ctypes.byref(value), *d_abc,
                                                                       ctypes.byref(d_x), ctypes.byref(d_w)))
    return _gradient_of(value, n, d_abc, d_x, d_w, numpy)


class GradientMany(NamedTuple):
    """The gradients of many evaluations, in the broadcast shape S of the
    arguments (as math_*_many's); N is the largest set's size, and a set
    with fewer components has derivatives 0 (bound 0) for the rest.

    Attributes
    ----------
    value, bound : numpy.ndarray, shape S
        As math_rout12_many / math_rout_many give them.
    d_components, d_components_bound : numpy.ndarray, shape S + (N, 3)
        The derivatives with respect to each component's (A, B, C), laid
        out as the component sets are, and their bounds.
    d_x, d_x_bound, d_w, d_w_bound : numpy.ndarray, shape S
        With respect to X and W (d_w is 0 for DLL_ROUT12).
    """
    value: Any
    bound: Any
    d_components: Any
    d_components_bound: Any
    d_x: Any
    d_x_bound: Any
    d_w: Any
    d_w_bound: Any

    def jacobian(self):
        """The Jacobian with respect to the components, shape (size of S,
        3N): a row per evaluation, columns in the order of
        numpy.ravel(components) (A1, B1, C1, A2, ...), as
        scipy.optimize.least_squares(jac=...) and curve_fit(jac=...) take
        it when the fitted parameters are the raveled components."""
        n = self.d_components.shape[-2]
        return self.d_components.reshape(-1, 3 * n)


def _many_gradients(prepared, numpy, call_block) -> GradientMany:
    """The gradients of every evaluation of PREPARED: CALL_BLOCK(first, end,
    outputs) makes one native call for evaluations FIRST..END, OUTPUTS the
    addresses of their rows of the result arrays, in the order the native
    calls take them."""
    shape = tuple(prepared.shape)
    count = int(numpy.prod(shape)) if shape else 1
    runs = prepared.runs
    largest = int(runs.sizes.max()) if runs.sizes.size else 0
    value, bound, d_x, d_x_bound, d_w, d_w_bound = (numpy.zeros(count) for _ in range(6))
    d_comp, d_comp_bound = numpy.zeros((count, largest, 3)), numpy.zeros((count, largest, 3))
    stride = 3 * largest

    def run_block(first: int, end: int) -> None:
        call_block(first, end, stride, _address(value, first, 1), _address(bound, first, 1),
                   _address(d_comp, first, stride), _address(d_comp_bound, first, stride),
                   _address(d_x, first, 1), _address(d_x_bound, first, 1), _address(d_w, first, 1),
                   _address(d_w_bound, first, 1))

    _spread(count, prepared.threads, 16, runs.blocks(run_block))
    return GradientMany(value.reshape(shape), bound.reshape(shape), d_comp.reshape(shape + (largest, 3)),
                        d_comp_bound.reshape(shape + (largest, 3)), d_x.reshape(shape), d_x_bound.reshape(shape),
                        d_w.reshape(shape), d_w_bound.reshape(shape))


def math_rout12_gradient_many(component_sets: Any, x: Any, threads: Optional[int] = None,
                              library: Optional[str | os.PathLike] = None) -> GradientMany:
    """math_rout12_gradient for many evaluations, broadcast as
    math_rout12_many broadcasts them.

    Parameters
    ----------
    component_sets, x, threads
        As math_rout12_many takes them.
    library : str or os.PathLike, optional
        A path to Quarrix_math.

    Returns
    -------
    GradientMany
        Its jacobian() is ready for least_squares and curve_fit.

    Examples
    --------
    >>> x = numpy.linspace(0.5, 4.0, 50)  # doctest: +SKIP
    >>> jac = quarrix.math_rout12_gradient_many(components, x).jacobian()  # doctest: +SKIP
    """
    numpy = _numpy()
    prepared = _prepared_rout12(component_sets, x, threads, numpy)
    dll = _gradient_library(library)
    runs, xv, x_stride = prepared.runs, prepared.xv, prepared.x_stride

    def call_block(first, end, stride, *outputs):
        _checked(dll.quarrix_math_rout12_gradient_many(end - first, *runs.at(first), _address(xv, first, x_stride),
                                                       x_stride, stride, *outputs[:6]))

    return _many_gradients(prepared, numpy, call_block)


def math_rout_gradient_many(component_sets: Any, w: Any, x: Any, m: int, k1: int, k2: int,
                            threads: Optional[int] = None,
                            library: Optional[str | os.PathLike] = None) -> GradientMany:
    """math_rout_gradient for many evaluations, broadcast as math_rout_many
    broadcasts them.

    Parameters
    ----------
    component_sets, w, x, m, k1, k2, threads
        As math_rout_many takes them.
    library : str or os.PathLike, optional
        A path to Quarrix_math.

    Returns
    -------
    GradientMany
        Its jacobian() is ready for least_squares and curve_fit.

    Examples
    --------
    >>> g = quarrix.math_rout_gradient_many([(1, 1, 1), (2, 0.5, 1)], 1.0, [0.5, 1.0], 8, 1, 2)  # doctest: +SKIP
    >>> g.jacobian().shape  # doctest: +SKIP
    (2, 8)
    """
    numpy = _numpy()
    prepared = _prepared_rout(component_sets, w, x, m, k1, k2, threads, numpy)
    dll = _gradient_library(library)
    runs, wv, w_stride, xv, x_stride = prepared.runs, prepared.wv, prepared.w_stride, prepared.xv, prepared.x_stride

    def call_block(first, end, stride, *outputs):
        _checked(dll.quarrix_math_rout_gradient_many(end - first, *runs.at(first), _address(wv, first, w_stride),
                                                     w_stride, _address(xv, first, x_stride), x_stride, prepared.m,
                                                     prepared.k1, prepared.k2, stride, *outputs))

    return _many_gradients(prepared, numpy, call_block)
