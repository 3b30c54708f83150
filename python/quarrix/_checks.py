"""Every argument checked before a library is called: numbers that are
numbers, integers that are integers, and the host-side index rule of
quarrix_index_rule.h (a test holds this module to it)."""

from __future__ import annotations

import math
import operator
from typing import Any, Iterable, Sequence, Tuple

from ._limits import MAX_COMPONENTS, MAX_ORDER, Array, Component


def components(a: Iterable[float], b: Iterable[float], c: Iterable[float]) -> list[Component]:
    """(A, B, C) triples from three sequences of equal length.

    Parameters
    ----------
    a, b, c : sequence of float
        The components' A, B and C.

    Returns
    -------
    list of tuple
        [(A1, B1, C1), (A2, B2, C2), ...].

    Examples
    --------
    >>> quarrix.components([1.0, 25.0], [1.0, 1.0], [1.0, 1.0])
    [(1.0, 1.0, 1.0), (25.0, 1.0, 1.0)]
    """
    a, b, c = list(a), list(b), list(c)
    if not len(a) == len(b) == len(c):
        raise ValueError(f"A, B and C differ in length: {len(a)}, {len(b)} and {len(c)}")
    return list(zip(a, b, c))


def is_boolean(value: Any) -> bool:
    return isinstance(value, bool) or type(value).__name__ == "bool_"  # NumPy's too


def _finite_in_its_own_type(value: Any) -> bool:
    """Whether VALUE, which converted to an infinity, was finite before: a
    Decimal or a NumPy long double beyond binary64's range."""
    is_finite = getattr(value, "is_finite", None)  # Decimal
    if callable(is_finite):
        return bool(is_finite())
    if hasattr(value, "dtype"):  # NumPy scalars
        import numpy

        return bool(numpy.isfinite(value))
    return False


def _is_many(value: Any) -> bool:
    """Whether VALUE is a sequence or an array of more than one value."""
    if hasattr(value, "shape"):
        return getattr(value, "size", 1) != 1
    return isinstance(value, (list, tuple, range))


def real(value: Any, what: str) -> float:
    """VALUE as a binary64: ints, floats and NumPy numbers; never a bool, a
    string, a complex number or None, which float() would take, turn into
    numbers or cut; a value finite in its own type that converts to an
    infinity is refused as beyond binary64's range."""
    if is_boolean(value) or isinstance(value, (str, bytes, bytearray)) or value is None:
        raise ValueError(f"{what} must be a number, not {value!r}")
    if isinstance(value, complex) or getattr(getattr(value, "dtype", None), "kind", "") == "c":
        raise ValueError(f"{what} must be a real number, not {value!r}")
    try:
        converted = float(value)
    except OverflowError:
        raise ValueError(f"{what} = {value!r} is beyond the range of a binary64") from None
    except (TypeError, ValueError):
        many = " (for many values at once, the _many functions take arrays)" if _is_many(value) else ""
        raise ValueError(f"{what} must be a number, not {value!r}{many}") from None
    if math.isinf(converted) and _finite_in_its_own_type(value):
        raise ValueError(f"{what} = {value!r} is beyond the range of a binary64")
    return converted


def order(value: Any, what: str) -> int:
    """VALUE as an integer: Python and NumPy integers (operator.index), never
    a bool or a float."""
    if is_boolean(value):
        raise ValueError(f"{what} must be an integer, not {value!r}")
    try:
        return operator.index(value)
    except TypeError:
        raise ValueError(f"{what} must be an integer, not {value!r}") from None


def checked_triples(triples: Iterable[Sequence[float]]) -> list:
    """TRIPLES as a list of (A, B, C) binary64 triples, each value checked
    as real() checks it; at most MAX_COMPONENTS of them."""
    if isinstance(triples, (str, bytes, bytearray)):
        raise ValueError(f"components must be a sequence of (A, B, C) triples, not {triples!r}")
    if isinstance(triples, (set, frozenset, dict)):
        raise ValueError(f"components must be a sequence of (A, B, C) triples, not a {type(triples).__name__}, "
                         "which has no order")
    try:
        triples = list(triples)
    except TypeError:  # a number, None, ...: not a sequence at all
        raise ValueError(f"components must be a sequence of (A, B, C) triples, not {triples!r}") from None
    if len(triples) > MAX_COMPONENTS:
        raise ValueError(f"{len(triples)} components given; the library takes at most {MAX_COMPONENTS}")
    checked = []
    for index, triple in enumerate(triples, start=1):
        if isinstance(triple, (str, bytes, bytearray)):
            raise ValueError(f"component {index} must be an (A, B, C) triple, not {triple!r}")
        if isinstance(triple, (set, frozenset, dict)):
            raise ValueError(f"component {index} must be an (A, B, C) triple, not a {type(triple).__name__}, "
                             "which has no order")
        try:
            values = tuple(triple)
        except TypeError:
            raise ValueError(f"component {index} must be an (A, B, C) triple, not {triple!r}") from None
        if len(values) != 3:
            raise ValueError(f"component {index} must be an (A, B, C) triple, not {len(values)} values")
        if type(values[0]) is float and type(values[1]) is float and type(values[2]) is float:
            checked.append(values)  # plain floats: nothing to check (the common case, kept fast)
            continue
        checked.append((real(values[0], f"A of component {index}"), real(values[1], f"B of component {index}"),
                        real(values[2], f"C of component {index}")))
    return checked


def arrays(triples: Iterable[Sequence[float]]):
    """(N, A, B, C): the checked triples in host arrays of MAX_COMPONENTS."""
    checked = checked_triples(triples)
    a, b, c = Array(), Array(), Array()
    for index, (a_value, b_value, c_value) in enumerate(checked):
        a[index], b[index], c[index] = a_value, b_value, c_value
    return len(checked), a, b, c


def checked_orders(m: int, k1: int, k2: int, n: int) -> Tuple[int, int]:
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
