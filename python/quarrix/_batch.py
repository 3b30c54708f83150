"""Many evaluations at once: arrays of X and W and of whole component sets,
the calls spread over threads (the library runs without the interpreter's
lock), each with the bits of the single call."""

from __future__ import annotations

import concurrent.futures
import ctypes
import math
import os
from typing import Any, Optional

from ._checks import arrays, checked_orders, order, real
from ._loader import Library, library_for


def _usable_processors() -> int:
    """The processors this process may run on (its affinity, which taskset
    and cgroups' cpusets narrow), not every processor of the machine."""
    if hasattr(os, "sched_getaffinity"):
        return max(1, len(os.sched_getaffinity(0)))
    return os.cpu_count() or 1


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
        scalar = real(values.item() if hasattr(values, "item") else values, what)
        return numpy.full(count, scalar, dtype=numpy.float64)
    array = numpy.asarray(values)
    if array.ndim != 1:
        raise ValueError(f"{what} must be a number or a one-dimensional sequence, not {array.ndim}-dimensional")
    if array.dtype.kind not in "iuf":  # bools, strings, objects: named entry by entry
        for index, value in enumerate(values):
            real(value, f"{what}[{index}]")  # names the first entry refused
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
        return [arrays(component_sets)], None
    sets = [arrays(one) for one in component_sets]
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
    routine = library_for(library, "DLL_ROUT12").address_routine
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

    m, k1, k2 = order(m, "M"), order(k1, "K1"), order(k2, "K2")
    sets, set_count = _prepared_sets(component_sets)
    for n, _, _, _ in sets:
        k1_used, k2_used = checked_orders(m, k1, k2, n)
    count = _count_of(set_count, _length(w), _length(x))
    ws, xs = _reals(w, "W", count), _reals(x, "X", count)
    res = numpy.full(count, math.nan)
    routine = library_for(library, "DLL_ROUT").address_routine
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
