"""Many evaluations at once, by NumPy's rules: component sets, X and W as
arrays (or nested sequences) that broadcast against one another, the
result in the broadcast shape (or in ``out=``), each entry with the bits of
the single call.  The values are checked in one vectorised pass and the
evaluations made by one native call per thread (the library Quarrix_batch,
which calls the loaded routine for each evaluation, or for DLL_ROUT12
beside its own Quarrix1_2 evaluates many in vector lanes); the
interpreter's lock is released during it."""

from __future__ import annotations

import concurrent.futures
import ctypes
import operator
import os
import threading
from typing import TYPE_CHECKING, Any, NamedTuple, Optional

from ._checks import checked_orders, checked_triples, is_boolean, order, real
from ._limits import MAX_COMPONENTS, MAX_ORDER
from ._loader import Library, file_name, find_library, library_for

if TYPE_CHECKING:
    import numpy


def _numpy():
    try:
        import numpy
    except ModuleNotFoundError:
        raise ModuleNotFoundError("quarrix's _many functions need NumPy (pip install numpy, or quarrix[many]); "
                                  "the single calls dll_rout and dll_rout12 do not") from None
    return numpy


def _usable_processors() -> int:
    """The processors this process may run on (its affinity, which taskset
    and cgroups' cpusets narrow), not every processor of the machine."""
    if hasattr(os, "sched_getaffinity"):
        return max(1, len(os.sched_getaffinity(0)))
    return os.cpu_count() or 1


def _checked_threads(threads: Any) -> Optional[int]:
    """THREADS as given: None (the processors this process may use) or an
    integer of at least 1; a bool, a float or anything else is refused."""
    if threads is None:
        return None
    try:
        count = None if is_boolean(threads) else operator.index(threads)
    except TypeError:
        count = None
    if count is None or count < 1:
        raise ValueError(f"threads must be an integer of at least 1 or None, not {threads!r}")
    return count


# ------------------------------------------------------------ the arrays

_REFUSED_KINDS = {"b": "booleans", "c": "complex numbers", "O": "Python objects", "U": "text", "S": "bytes",
                  "V": "records", "M": "dates", "m": "time spans"}


def _float_array(array: Any, what: str, numpy):
    """A NumPy array of numbers as float64, refusing the kinds that are not
    numbers, masked arrays, and values finite in their own type (a long
    double) that convert to an infinity."""
    if isinstance(array, numpy.ma.MaskedArray):
        raise ValueError(f"{what} is a masked array: fill or drop its masked entries first")
    kind = array.dtype.kind
    if kind in _REFUSED_KINDS:
        raise ValueError(f"{what} must hold real numbers, not {_REFUSED_KINDS[kind]} (dtype {array.dtype})")
    with numpy.errstate(over="ignore"):  # an overflow is refused below, in words
        converted = numpy.asarray(array, dtype=numpy.float64)
    if kind == "f" and array.dtype.itemsize > 8:
        overflow = numpy.isinf(converted) & numpy.isfinite(array)
        if overflow.any():
            at = tuple(int(i) for i in numpy.argwhere(overflow)[0])
            raise ValueError(f"{what}{list(at)} = {array[at]!r} is beyond the range of a binary64")
    return converted


def _nested_reals(values: Any, what: str, numpy):
    """A number, a NumPy array or nested lists and tuples of numbers as a
    float64 array, lists checked element by element (as real() checks a
    single value) before they are converted."""
    if isinstance(values, numpy.ndarray):
        return _float_array(values, what, numpy)
    if isinstance(values, numpy.generic):
        return numpy.float64(real(values, what))
    if isinstance(values, (set, frozenset, dict)):
        raise ValueError(f"{what} must be a number or an array, not a {type(values).__name__}, which has no order")
    if isinstance(values, (list, tuple)):
        def check(items, where):
            for index, item in enumerate(items):
                if type(item) is float:
                    continue  # a plain float: nothing to check
                if isinstance(item, (list, tuple)):
                    check(item, where + [index])
                elif isinstance(item, numpy.ndarray):
                    _float_array(item, f"{what}{where + [index]}", numpy)
                else:
                    real(item, f"{what}{where + [index]}")

        check(values, [])
        try:
            return numpy.array(values, dtype=numpy.float64)
        except ValueError:
            raise ValueError(f"{what} is ragged: its sequences differ in length") from None
    return numpy.float64(real(values, what))


class _Sets:
    """Component sets as the native loop reads them: VALUES float64 of
    shape batch + (n_max, 3), SIZES int32 of shape batch (each set's N)."""

    def __init__(self, values, sizes):
        self.values, self.sizes = values, sizes
        self.shape = sizes.shape


def _is_one_set(value: Any) -> bool:
    """A set is a sequence of triples; a sequence of sets is one level
    deeper.  An empty sequence is one (empty) set."""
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


def _component_sets(component_sets: Any, numpy) -> _Sets:
    """COMPONENT_SETS checked: an array of shape (..., N, 3), or one set of
    triples, or a sequence of sets (of any N each, padded with zeros that
    no routine reads)."""
    if isinstance(component_sets, numpy.ndarray):
        values = _float_array(component_sets, "component_sets", numpy)
        if values.ndim < 2 or values.shape[-1] != 3:
            raise ValueError(f"component_sets must have the shape (..., N, 3), not {values.shape}")
        if values.shape[-2] > MAX_COMPONENTS:
            raise ValueError(f"{values.shape[-2]} components in each set; the library takes at most "
                             f"{MAX_COMPONENTS}")
        values = numpy.ascontiguousarray(values)
        return _Sets(values, numpy.full(values.shape[:-2], values.shape[-2], dtype=numpy.int32))
    if isinstance(component_sets, (str, bytes, bytearray, set, frozenset, dict)):
        checked_triples(component_sets)  # names the refusal as the single calls do
    if _is_one_set(component_sets):
        triples = checked_triples(component_sets)
        values = numpy.zeros((max(len(triples), 1), 3))
        values[:len(triples)] = triples
        return _Sets(values, numpy.array(len(triples), dtype=numpy.int32))
    sets = [checked_triples(one) for one in component_sets]
    widest = max([len(one) for one in sets] + [1])
    values = numpy.zeros((len(sets), widest, 3))
    for index, one in enumerate(sets):
        if one:
            values[index, :len(one)] = one
    return _Sets(values, numpy.array([len(one) for one in sets], dtype=numpy.int32))


def _broadcast_shape(numpy, **shapes):
    try:
        return numpy.broadcast_shapes(*shapes.values())
    except ValueError:
        described = ", ".join(f"{name} {shape}" for name, shape in shapes.items())
        raise ValueError(f"the shapes do not broadcast: {described}") from None


def _flat(array, shape, numpy):
    """ARRAY broadcast to SHAPE as a contiguous float64 vector and its
    stride: 0 when one value serves every evaluation."""
    if array.size == 1:
        return numpy.ascontiguousarray(array.reshape(1)), 0
    return numpy.ascontiguousarray(numpy.broadcast_to(array, shape)).reshape(-1), 1


class _SetRuns:
    """Which set each evaluation of the broadcast shape takes, without the
    sets broadcast to that shape (1,000 sets of N = 101 against 1,000 X
    would take 2.4 GB for an 8 MB result): the sets stay as given, VALUES
    of shape (S, n_max, 3) and SIZES of shape (S,), and evaluation i takes
    set INDEX[i].  Along the last INNER evaluations of the shape the index
    rises by STEP (0 or 1) per evaluation, so a run of evaluations that
    does not cross a multiple of INNER reads its sets with one stride."""

    def __init__(self, sets: _Sets, shape, numpy):
        shape = tuple(shape)
        count = int(numpy.prod(shape)) if shape else 1
        self.values = numpy.ascontiguousarray(sets.values).reshape(-1, *sets.values.shape[-2:])
        self.sizes = numpy.ascontiguousarray(sets.sizes).reshape(-1)
        self.per_set = self.values.shape[-2] * 3
        if self.sizes.size == 1:
            self.index, self.step, self.inner = None, 0, max(count, 1)
        elif sets.shape == shape:
            self.index, self.step, self.inner = None, 1, max(count, 1)
        else:
            index = numpy.broadcast_to(numpy.arange(self.sizes.size).reshape(sets.shape), shape)  # a view
            strides = [stride // index.itemsize for stride in index.strides]
            # The trailing axes along which the index is 0 or runs on by one.
            self.step = 1 if strides[-1] == 1 else 0
            inner, expected, axis = 1, self.step, len(shape) - 1
            while axis >= 0 and strides[axis] == expected:
                inner *= shape[axis]
                expected *= shape[axis]
                axis -= 1
            self.index, self.inner = index, max(inner, 1)
        self.shape, self.numpy = shape, numpy

    def set_of(self, i: int) -> int:
        """The set that evaluation I takes."""
        if self.index is None:
            return i * self.step
        return int(self.index[self.numpy.unravel_index(i, self.shape)])

    def at(self, first: int):
        """For a run from evaluation FIRST on: (sizes address, sizes stride,
        sets address, sets stride), strides in elements, as the native
        loops take them."""
        s = self.set_of(first)
        return (_address(self.sizes, s, 1, 4), self.step, _address(self.values, s, self.per_set),
                self.step * self.per_set)

    def blocks(self, run_block):
        """RUN_BLOCK(first, end) for _spread, called on pieces that do not
        cross a run's end."""
        if self.index is None:
            return run_block

        def split(first: int, end: int) -> None:
            while first < end:
                stop = min(end, (first // self.inner + 1) * self.inner)
                run_block(first, stop)
                first = stop

        return split

    def one_set(self, i: int):
        """Evaluation I's set as an (N, 3) array."""
        s = self.set_of(i)
        return self.values[s, :self.sizes[s]]


def _result(out: Any, shape, numpy):
    if out is None:
        return numpy.empty(shape, dtype=numpy.float64)
    if not (isinstance(out, numpy.ndarray) and out.dtype == numpy.float64 and out.shape == tuple(shape)
            and out.flags.c_contiguous and out.flags.writeable):
        described = f"{type(out).__name__}" if not isinstance(out, numpy.ndarray) else \
            f"dtype {out.dtype}, shape {out.shape}, {'' if out.flags.c_contiguous else 'not '}C-contiguous"
        raise ValueError(f"out must be a writable C-contiguous float64 array of shape {tuple(shape)}, not {described}")
    return out


def _unshared(res: Any, inputs, numpy):
    """RES itself, or a fresh array of its shape where RES may share memory
    with one of INPUTS (out= overlapping X, W or the sets: the results
    written early would change inputs read later, so they are computed
    apart and copied in at the end, as NumPy's ufuncs do)."""
    if any(a is not None and numpy.may_share_memory(res, a) for a in inputs):
        return numpy.empty(res.shape, dtype=numpy.float64)
    return res


# ------------------------------------------------------------ the calls

_batch_libraries = {}


class _Prepared(NamedTuple):
    """The checked arguments of a batch for the broadcast shape: where each
    evaluation's set lies (_SetRuns), W and X flattened with their strides
    (W unused for DLL_ROUT12), the orders and the thread count."""
    threads: Optional[int]
    shape: tuple
    runs: Any
    wv: Any
    w_stride: int
    xv: Any
    x_stride: int
    m: int = -1
    k1: int = 0
    k2: int = 0


def _prepared_rout12(component_sets: Any, x: Any, threads: Any, numpy) -> _Prepared:
    """The arguments of a DLL_ROUT12 batch, checked in the order the
    batches report them: THREADS, the sets, X, the broadcast."""
    threads = _checked_threads(threads)
    sets = _component_sets(component_sets, numpy)
    xs = _nested_reals(x, "X", numpy)
    shape = _broadcast_shape(numpy, component_sets=sets.shape, X=xs.shape)
    xv, x_stride = _flat(xs, shape, numpy)
    return _Prepared(threads, shape, _SetRuns(sets, shape, numpy), None, 0, xv, x_stride)


def _prepared_rout(component_sets: Any, w: Any, x: Any, m: Any, k1: Any, k2: Any, threads: Any, numpy) -> _Prepared:
    """The arguments of a DLL_ROUT batch, checked in the order the batches
    report them: THREADS, M, K1, K2, the sets, K1 and K2 against every
    set's N, W, X, the broadcast."""
    threads = _checked_threads(threads)
    m, k1, k2 = order(m, "M"), order(k1, "K1"), order(k2, "K2")
    sets = _component_sets(component_sets, numpy)
    # An empty batch (no sets at all) has no N to hold K1 and K2 against.
    smallest = int(sets.sizes.min()) if sets.sizes.size else MAX_COMPONENTS
    k1_used, k2_used = checked_orders(m, k1, k2, smallest)
    ws, xs = _nested_reals(w, "W", numpy), _nested_reals(x, "X", numpy)
    shape = _broadcast_shape(numpy, component_sets=sets.shape, W=ws.shape, X=xs.shape)
    wv, w_stride = _flat(ws, shape, numpy)
    xv, x_stride = _flat(xs, shape, numpy)
    return _Prepared(threads, shape, _SetRuns(sets, shape, numpy), wv, w_stride, xv, x_stride, m, k1_used, k2_used)


def _orders_vary(m: Any, k1: Any, k2: Any, numpy) -> bool:
    """Whether M, K1 or K2 is an array (or a sequence) rather than one
    integer."""
    return any(isinstance(v, (list, tuple)) or (isinstance(v, numpy.ndarray) and v.ndim > 0) for v in (m, k1, k2))


_INT64_MAX = 2 ** 63 - 1


def _order_array(value: Any, what: str, numpy):
    """M, K1 or K2 as an int64 array, every entry an integer as order()
    takes it (a float such as 2.0 is refused, as in the single calls)."""
    array = numpy.asarray(value)
    if array.dtype == object or not numpy.issubdtype(array.dtype, numpy.integer):
        for item in array.reshape(-1):
            order(item, what)  # names the first entry that is no integer
    # Checked before the cast: 2**64 - 1 as uint64 would become -1.
    flat = array.reshape(-1)
    beyond = flat[flat > _INT64_MAX] if array.dtype.kind == "u" else flat[:0]
    if beyond.size:
        allowed = f"-1..{MAX_ORDER}" if what == "M" else f"1..{MAX_COMPONENTS}"
        raise ValueError(f"{what} = {int(beyond[0])} is outside {allowed}")
    return array.astype(numpy.int64)


def _by_orders(run, component_sets: Any, w: Any, x: Any, m: Any, k1: Any, k2: Any, outputs: int, numpy):
    """RUN(sets, w, x, m, k1, k2) -> OUTPUTS arrays, for M, K1 and K2 that
    vary: everything broadcast to one shape, the evaluations grouped by
    their (M, K1, K2), each group one call of RUN (so each entry has the
    bits of its single call), the results put back in place."""
    sets = _component_sets(component_sets, numpy)
    ws, xs = _nested_reals(w, "W", numpy), _nested_reals(x, "X", numpy)
    ms, k1s, k2s = _order_array(m, "M", numpy), _order_array(k1, "K1", numpy), _order_array(k2, "K2", numpy)
    shape = _broadcast_shape(numpy, component_sets=sets.shape, W=ws.shape, X=xs.shape, M=ms.shape, K1=k1s.shape,
                             K2=k2s.shape)
    count = int(numpy.prod(shape)) if shape else 1
    values = numpy.broadcast_to(sets.values, tuple(shape) + sets.values.shape[-2:]).reshape(count, -1, 3)
    sizes = numpy.broadcast_to(sets.sizes, shape).reshape(-1)
    flat = [numpy.broadcast_to(a, shape).reshape(-1) for a in (ws, xs, ms, k1s, k2s)]
    orders = numpy.stack(flat[2:], axis=1)
    results = [numpy.empty(count) for _ in range(outputs)]
    for triple in numpy.unique(orders, axis=0):
        where = numpy.flatnonzero((orders == triple).all(axis=1))
        if (sizes[where] == values.shape[1]).all():
            group_sets = values[where]
        else:
            group_sets = [values[i, :sizes[i]] for i in where]
        got = run(group_sets, flat[0][where], flat[1][where], *(int(v) for v in triple))
        for result, part in zip(results, got if outputs > 1 else (got,)):
            result[where] = part
    shaped = [r.reshape(shape) for r in results]
    return shaped[0] if outputs == 1 else tuple(shaped)


def _batch_library(routine_library: Library):
    """Quarrix_batch: beside the routine's library first, then where load()
    looks; None when there is none (the calls then go one by one)."""
    name = file_name("Quarrix_batch")
    beside = os.path.join(os.path.dirname(os.path.abspath(routine_library.path)), name)
    path = beside if os.path.exists(beside) else find_library(name)
    if path not in _batch_libraries:
        try:
            dll = ctypes.CDLL(path)
        except OSError:
            dll = None
        if dll is not None:
            i64, p = ctypes.c_int64, ctypes.c_void_p
            dll.quarrix_rout12_many.argtypes = [p, i64, p, i64, p, i64, p, i64, p, i64]
            dll.quarrix_rout_many.argtypes = [p, i64, p, i64, p, i64, p, i64, p, i64, ctypes.c_int32,
                                              ctypes.c_int32, ctypes.c_int32, p, i64]
            dll.quarrix_rout12_many.restype = dll.quarrix_rout_many.restype = None
            if hasattr(dll, "quarrix_rout12_many_in_lanes"):
                dll.quarrix_rout12_many_in_lanes.argtypes = [i64, p, i64, p, i64, p, i64, p, i64]
                dll.quarrix_rout12_many_in_lanes.restype = None
        _batch_libraries[path] = dll
    return _batch_libraries[path]


def _rout12_in_lanes(batch, routine_library: Library):
    """Quarrix_batch's own DLL_ROUT12 in lanes, where it can stand for the
    routine: the batch library lies beside the Quarrix1_2 it was built with
    (a routine library elsewhere may be another build, whose bits the
    batch's arithmetic does not promise)."""
    if batch is None or not hasattr(batch, "quarrix_rout12_many_in_lanes"):
        return None
    folder = os.path.dirname(os.path.abspath(routine_library.path))
    if not os.path.exists(os.path.join(folder, file_name("Quarrix_batch"))):
        return None
    if not os.path.basename(routine_library.path).startswith(file_name("Quarrix1_2")):
        return None  # the name, or the name with its version after it
    return batch.quarrix_rout12_many_in_lanes


# The worker threads of every batch, kept across calls (starting a pool
# costs about 1 ms at 6 threads, as much as a small batch), grown when a
# call asks for more; a forked child starts without the parent's threads.
_pool_lock = threading.Lock()
_pool: Optional[concurrent.futures.ThreadPoolExecutor] = None
_pool_size = 0


def _forget_pool() -> None:
    global _pool, _pool_size
    _pool, _pool_size = None, 0


if hasattr(os, "register_at_fork"):
    os.register_at_fork(after_in_child=_forget_pool)


def _grown_pool(size: int) -> concurrent.futures.ThreadPoolExecutor:
    """The pool, with at least SIZE threads (under _pool_lock: a pool
    replaced is shut down only after everything submitted to it)."""
    global _pool, _pool_size
    if _pool is None or _pool_size < size:
        old = _pool
        _pool, _pool_size = concurrent.futures.ThreadPoolExecutor(max_workers=size, thread_name_prefix="quarrix"), size
        if old is not None:
            old.shutdown(wait=False)  # its running work goes on
    return _pool


def _spread(count: int, threads: Optional[int], per_thread_at_least: int, run_block) -> None:
    """RUN_BLOCK(first, end) over 0..COUNT on up to THREADS threads, which
    take chunks on demand (about eight per thread, none smaller than
    PER_THREAD_AT_LEAST evaluations, or an eighth of that with THREADS
    given), so that a slow core does not set the time; blocks smaller than
    PER_THREAD_AT_LEAST are not worth a thread."""
    # A chunk given to a thread costs some tens of microseconds of Python
    # and lock hand-over: even with THREADS given, none is smaller than an
    # eighth of PER_THREAD_AT_LEAST (10^5 sets of N = 1 on 10 threads took
    # 6.0 ms in chunks of 1,250 sets, 1.4 ms on 6 threads in chunks of 16,384).
    smallest_chunk = per_thread_at_least if threads is None else max(1, per_thread_at_least // 8)
    workers = threads if threads is not None else _usable_processors()
    workers = max(1, min(workers, -(-count // smallest_chunk) if threads is not None else count // smallest_chunk))
    if workers == 1:
        run_block(0, count)
        return
    chunk = max(smallest_chunk, -(-count // (8 * workers)))
    starts = iter(range(0, count, chunk))
    take = threading.Lock()

    def worker() -> None:
        while True:
            with take:
                first = next(starts, None)
            if first is None:
                return
            run_block(first, min(first + chunk, count))

    with _pool_lock:
        pool = _grown_pool(workers)
        futures = [pool.submit(worker) for _ in range(workers)]
    for future in futures:
        future.result()


def _address(array, index: int, stride: int, item_size: int = 8) -> int:
    return array.ctypes.data + index * stride * item_size


def _one_by_one(runs: _SetRuns, first, end, numpy):
    """Without Quarrix_batch: for each evaluation FIRST..END its index, the
    address of its N and those of host arrays holding its set, for one call
    each."""
    a, b, c = (numpy.zeros(MAX_COMPONENTS) for _ in range(3))
    for i in range(first, end):
        one = runs.one_set(i)
        a[:len(one)], b[:len(one)], c[:len(one)] = one[:, 0], one[:, 1], one[:, 2]
        yield i, _address(runs.sizes, runs.set_of(i), 1, 4), a.ctypes.data, b.ctypes.data, c.ctypes.data


def dll_rout12_many(component_sets: Any, x: Any, threads: Optional[int] = None, library: Optional[Library] = None,
                    out: Any = None) -> "numpy.ndarray":
    """DLL_ROUT12 for many evaluations at once, as a NumPy float64 array in
    the broadcast shape of the sets and X.  Each entry has the bits of the
    single call dll_rout12(set, x).

    Parameters
    ----------
    component_sets : sequence or numpy.ndarray
        One component set (as dll_rout12 takes it), a sequence of sets (of
        any N each), or an array of shape (..., N, 3).
    x : float or array_like
        A number or an array (or nested sequences) of X.
    threads : int, optional
        At least 1; None: the processors this process may use, for batches
        large enough to share.
    library : Library, optional
        The Quarrix1_2 to call (as dll_rout12's).
    out : numpy.ndarray, optional
        A C-contiguous float64 array of the result's shape to write into.

    Returns
    -------
    numpy.ndarray
        The results, float64, in the broadcast shape (out, when given).

    Raises
    ------
    ValueError
        Naming the argument, for what the single calls refuse, shapes that
        do not broadcast and an unfit out.

    Examples
    --------
    >>> quarrix.dll_rout12_many([(1.0, 1.0, 1.0)], [1.0, 2.0])  # doctest: +SKIP
    array([0.94318595, 0.76310976])
    """
    numpy = _numpy()
    threads, shape, runs, _, _, xv, x_stride, *_ = _prepared_rout12(component_sets, x, threads, numpy)
    res = _result(out, shape, numpy)
    work = _unshared(res, (runs.values, runs.sizes, xv), numpy)
    flat_res = work.reshape(-1)
    routine_library = library_for(library, "DLL_ROUT12")
    batch = _batch_library(routine_library)
    in_lanes = _rout12_in_lanes(batch, routine_library)
    routine = routine_library.address_routine

    def run_block(first: int, end: int) -> None:
        if in_lanes is not None:
            in_lanes(end - first, *runs.at(first), _address(xv, first, x_stride), x_stride,
                     _address(flat_res, first, 1), 1)
            return
        if batch is not None:
            batch.quarrix_rout12_many(ctypes.cast(routine, ctypes.c_void_p), end - first, *runs.at(first),
                                      _address(xv, first, x_stride), x_stride, _address(flat_res, first, 1), 1)
            return
        for i, n, a, b, c in _one_by_one(runs, first, end, numpy):
            routine(n, a, b, c, _address(xv, i, x_stride), None, _address(flat_res, i, 1))

    _spread(flat_res.size, threads, 16384, runs.blocks(run_block))
    if work is not res:
        res[...] = work
    return res


def dll_rout_many(component_sets: Any, w: Any, x: Any, m: int, k1: int, k2: int, threads: Optional[int] = None,
                  library: Optional[Library] = None, out: Any = None) -> "numpy.ndarray":
    """DLL_ROUT for many evaluations at once, as a NumPy float64 array in
    the broadcast shape of the sets, W and X.  Each entry has the bits of
    the single call dll_rout(set, w, x, m, k1, k2).

    Parameters
    ----------
    component_sets : sequence or numpy.ndarray
        One component set, a sequence of sets, or an array of shape
        (..., N, 3).
    w, x : float or array_like
        Numbers or arrays (or nested sequences) of W and X.
    m, k1, k2 : int or array_like of int
        As for dll_rout, or arrays of them that broadcast with the rest (K1
        and K2 checked against every set's N).
    threads, out
        As dll_rout12_many takes them.
    library : Library, optional
        The Quarrix1_3 to call.

    Returns
    -------
    numpy.ndarray
        As dll_rout12_many's, and with its errors (ValueError).

    Examples
    --------
    >>> quarrix.dll_rout_many([(1.0, 1.0, 1.0), (25.0, 1.0, 1.0)], 1.5, [1.0, 2.0], 8, 1, 2)  # doctest: +SKIP
    """
    numpy = _numpy()
    if _orders_vary(m, k1, k2, numpy):
        _checked_threads(threads)
        res = _by_orders(lambda s, wv, xv, mv, a, b: dll_rout_many(s, wv, xv, mv, a, b, threads, library), component_sets,
                         w, x, m, k1, k2, 1, numpy)
        if out is None:
            return res
        target = _result(out, res.shape, numpy)
        target[...] = res
        return target
    threads, shape, runs, wv, w_stride, xv, x_stride, m, k1_used, k2_used = \
        _prepared_rout(component_sets, w, x, m, k1, k2, threads, numpy)
    res = _result(out, shape, numpy)
    work = _unshared(res, (runs.values, runs.sizes, wv, xv), numpy)
    flat_res = work.reshape(-1)
    routine_library = library_for(library, "DLL_ROUT")
    batch = _batch_library(routine_library)
    routine = routine_library.address_routine
    orders = numpy.array([m, k1_used, k2_used], dtype=numpy.int32)

    def run_block(first: int, end: int) -> None:
        if batch is not None:
            batch.quarrix_rout_many(ctypes.cast(routine, ctypes.c_void_p), end - first, *runs.at(first),
                                    _address(wv, first, w_stride), w_stride, _address(xv, first, x_stride), x_stride,
                                    m, k1_used, k2_used, _address(flat_res, first, 1), 1)
            return
        for i, n, a, b, c in _one_by_one(runs, first, end, numpy):
            routine(n, a, b, c, _address(wv, i, w_stride), _address(xv, i, x_stride), orders.ctypes.data,
                    orders.ctypes.data + 4, orders.ctypes.data + 8, _address(flat_res, i, 1))

    # A call at M = 20 takes about 0.1 ms, at M = 0 about 50 ns: the blocks
    # worth a thread shrink with the order.
    _spread(flat_res.size, threads, max(16, 16384 >> (2 * max(m, 0))), runs.blocks(run_block))
    if work is not res:
        res[...] = work
    return res
