"""The module's argument checks as a table of accepted and refused inputs,
and the many-evaluation functions against single calls, bit for bit."""
import math
import os
import pickle
import subprocess
import sys
import random
import struct
from decimal import Decimal

import numpy
import pytest

import quarrix

BASE = [(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)]


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


@pytest.fixture(scope="module")
def libraries(paths):
    return quarrix.load(paths["rout12"], routine="DLL_ROUT12"), quarrix.load(paths["rout"])


# (argument changed, value, accepted?, message when refused)
INPUTS = [
    ("x", 2, True, None),
    ("x", numpy.float64(2.0), True, None),
    ("x", numpy.float32(2.0), True, None),
    ("x", numpy.int64(2), True, None),
    ("x", True, False, "X must be a number, not True"),
    ("x", numpy.bool_(True), False, "X must be a number, not True"),
    ("x", "2.0", False, "X must be a number, not '2.0'"),
    ("x", b"2.0", False, "X must be a number, not b'2.0'"),
    ("x", None, False, "X must be a number, not None"),
    ("x", 10**400, False, f"X = {10**400!r} is beyond the range of a binary64"),
    ("x", [2.0], False, "X must be a number, not [2.0] (for many values at once, the _many functions take arrays)"),
    ("x", 2.0 + 0j, False, "X must be a real number, not (2+0j)"),
    ("x", numpy.complex128(2.0), False, "X must be a real number, not np.complex128(2+0j)"
     if numpy.__version__ >= "2" else "X must be a real number, not (2+0j)"),
    ("x", Decimal("1e400"), False, "X = Decimal('1E+400') is beyond the range of a binary64"),
    ("components", {(1.0, 1.0, 1.0)}, False, "components must be a sequence of (A, B, C) triples, not a set, which "
     "has no order"),
    ("w", False, False, "W must be a number, not False"),
    ("m", numpy.int64(8), True, None),
    ("m", numpy.uint8(8), True, None),
    ("m", True, False, "M must be an integer, not True"),
    ("m", 8.0, False, "M must be an integer, not 8.0"),
    ("m", "8", False, "M must be an integer, not '8'"),
    ("m", None, False, "M must be an integer, not None"),
    ("m", 10**400, False, f"M = {10**400} is outside -1..20"),
    ("k1", numpy.int32(1), True, None),
    ("k2", numpy.bool_(True), False, "K2 must be an integer, not True"),
    ("components", "123", False, "components must be a sequence of (A, B, C) triples, not '123'"),
    ("components", ["123"], False, "component 1 must be an (A, B, C) triple, not '123'"),
    ("components", [(1.0, True, 1.0)], False, "B of component 1 must be a number, not True"),
    ("components", numpy.array(BASE), True, None),
    ("components", [numpy.array(t) for t in BASE], True, None),
]


@pytest.mark.parametrize("name,value,accepted,message", INPUTS)
def test_argument_table(libraries, name, value, accepted, message):
    call = dict(components=BASE, w=1.5, x=2.0, m=8, k1=1, k2=3, library=libraries[1])
    call[name] = value
    if accepted:
        assert math.isfinite(quarrix.dll_rout(**call))
    else:
        with pytest.raises(ValueError) as raised:
            quarrix.dll_rout(**call)
        assert str(raised.value) == message


def random_set(rng, n):
    return [(rng.uniform(0.1, 30.0), rng.uniform(0.3, 2.0), rng.uniform(0.1, 3.0)) for _ in range(n)]


def test_many_equals_single_calls_bit_for_bit(libraries):
    rng = random.Random(1223)
    sets = [random_set(rng, rng.randint(3, 12)) for _ in range(300)]
    xs = numpy.array([rng.uniform(0.3, 3.0) for _ in sets])
    ws = [rng.uniform(-2.0, 2.0) for _ in sets]
    got12 = quarrix.dll_rout12_many(sets, xs, threads=4, library=libraries[0])
    got = quarrix.dll_rout_many(sets, ws, xs, 6, 1, 3, threads=4, library=libraries[1])
    for i, one in enumerate(sets):
        assert bits(got12[i]) == bits(quarrix.dll_rout12(one, xs[i], library=libraries[0])), i
        assert bits(got[i]) == bits(quarrix.dll_rout(one, ws[i], xs[i], 6, 1, 3, library=libraries[1])), i


def test_orders_broadcast_as_x_and_w_do(libraries):
    """M, K1 and K2 as arrays: each entry the single call's bits, sets of
    different N among them; an order that is no integer, or a K beyond a
    set, is refused."""
    rng = random.Random(7)
    sets = [random_set(rng, n) for n in (3, 5, 4)]
    ms = numpy.array([[-1], [0], [8], [20]])   # (4, 1) against three sets: shape (4, 3)
    k2s = [3, 2, 4]
    got = quarrix.dll_rout_many(sets, 1.25, 0.8, ms, 1, k2s, threads=2, library=libraries[1])
    assert got.shape == (4, 3)
    for i in range(4):
        for s, one in enumerate(sets):
            single = quarrix.dll_rout(one, 1.25, 0.8, int(ms[i, 0]), 1, k2s[s], library=libraries[1])
            assert bits(got[i, s]) == bits(single), (i, s)
    with pytest.raises(ValueError, match="M must be an integer"):
        quarrix.dll_rout_many(sets, 1.0, 1.0, [2.5, 3, 4], 1, 2, library=libraries[1])
    with pytest.raises(ValueError, match="K2 = 5"):
        quarrix.dll_rout_many(sets, 1.0, 1.0, 8, 1, [2, 3, 5], library=libraries[1])


def test_one_set_for_many_x_and_threads_agree(libraries):
    xs = numpy.linspace(0.25, 4.0, 2000)
    one_thread = quarrix.dll_rout_many(BASE, 1.5, xs, 8, 1, 3, threads=1, library=libraries[1])
    all_cores = quarrix.dll_rout_many(BASE, 1.5, xs, 8, 1, 3, library=libraries[1])
    assert [bits(v) for v in one_thread] == [bits(v) for v in all_cores]
    assert bits(one_thread[numpy.searchsorted(xs, 2.0)]) == bits(
        quarrix.dll_rout(BASE, 1.5, float(xs[numpy.searchsorted(xs, 2.0)]), 8, 1, 3, library=libraries[1]))
    assert quarrix.dll_rout12_many(BASE, [2.0, 2.0], library=libraries[0]).tolist() == [0.3996421194857192] * 2


# (argument changed, value, message): what the _many functions refuse, with
# the argument named; the rest of the call is good
MANY_REFUSED = [
    (dict(x=[1.0, 2.0], w=[1.0, 2.0, 3.0]), "the shapes do not broadcast: component_sets (), W (3,), X (2,)"),
    (dict(x=[1.0, "2"]), "X[1] must be a number, not '2'"),
    (dict(x=[1.0, True]), "X[1] must be a number, not True"),
    (dict(w=True), "W must be a number, not True"),
    (dict(x=numpy.array([1.0, 2.0]) + 0j), "X must hold real numbers, not complex numbers (dtype complex128)"),
    (dict(x=numpy.array([True, False])), "X must hold real numbers, not booleans (dtype bool)"),
    (dict(x=numpy.array([1.0, None], dtype=object)), "X must hold real numbers, not Python objects (dtype object)"),
    (dict(x=numpy.ma.masked_array([1.0, 2.0], mask=[0, 1])), "X is a masked array: fill or drop its masked entries "
     "first"),
    (dict(x=numpy.array([1.0, numpy.longdouble("1e400")], dtype=numpy.longdouble)),
     "X[1] = np.longdouble('1.00000000000000000001e+400') is beyond the range of a binary64"
     if numpy.__version__ >= "2" else "X[1] = 1e+400 is beyond the range of a binary64"),
    (dict(x=[1.0, Decimal("1e400")]), "X[1] = Decimal('1E+400') is beyond the range of a binary64"),
    (dict(x=[1.0, 10**400]), f"X[1] = {10**400!r} is beyond the range of a binary64"),
    (dict(x={1.0, 2.0}), "X must be a number or an array, not a set, which has no order"),
    (dict(x=[[1.0], [2.0, 3.0]]), "X is ragged: its sequences differ in length"),
    (dict(component_sets={(1.0, 1.0, 1.0)}), "components must be a sequence of (A, B, C) triples, not a set, which "
     "has no order"),
    (dict(component_sets=[{1.0, 2.0, 3.0}]), "component 1 must be an (A, B, C) triple, not a set, which has no order"),
    (dict(component_sets=numpy.float64(1.0)), "components must be a sequence of (A, B, C) triples, not 1.0"),
    (dict(component_sets=numpy.ones((4, 3, 2))), "component_sets must have the shape (..., N, 3), not (4, 3, 2)"),
    (dict(component_sets=numpy.ones((2, 102, 3))), "102 components in each set; the library takes at most 101"),
    (dict(k2=4), "K2 = 4 names a component that was not given (N = 3)"),
    (dict(m=numpy.bool_(False)), "M must be an integer, not False"),
    # integer arrays range-checked before any cast (2**64 - 1 as uint64 is not -1)
    (dict(m=numpy.array([2**64 - 1], numpy.uint64)), "M = 18446744073709551615 is outside -1..20"),
    (dict(k1=numpy.array([2**64 - 1], numpy.uint64)), "K1 = 18446744073709551615 is outside 1..101"),
    (dict(threads=True), "threads must be an integer of at least 1 or None, not True"),
    (dict(threads=0), "threads must be an integer of at least 1 or None, not 0"),
    (dict(threads=-5), "threads must be an integer of at least 1 or None, not -5"),
    (dict(threads=1.5), "threads must be an integer of at least 1 or None, not 1.5"),
    (dict(out=numpy.empty(3)), "out must be a writable C-contiguous float64 array of shape (2,), not dtype float64, "
     "shape (3,), C-contiguous"),
    (dict(out=numpy.empty(2, dtype=numpy.float32)), "out must be a writable C-contiguous float64 array of shape (2,), "
     "not dtype float32, shape (2,), C-contiguous"),
    (dict(out=[0.0, 0.0]), "out must be a writable C-contiguous float64 array of shape (2,), not list"),
]


@pytest.mark.parametrize("change,message", MANY_REFUSED, ids=[str(i) for i in range(len(MANY_REFUSED))])
def test_many_refuses_with_the_argument_named(libraries, change, message):
    call = dict(component_sets=BASE, w=1.5, x=[1.0, 2.0], m=8, k1=1, k2=3, library=libraries[1])
    call.update(change)
    with pytest.raises(ValueError) as raised:
        quarrix.dll_rout_many(**call)
    assert str(raised.value) == message


def single12(library, one, x):
    return bits(quarrix.dll_rout12(one, float(x), library=library))


def test_shapes_broadcast_and_out_is_filled(libraries):
    """Sets of shape (4, N, 3) against X of shape (2, 1): results (2, 4), each
    the single call's bits; one set against X of shape (2, 3); out= filled
    and returned; the list and array forms of the sets agree."""
    rng = random.Random(26)
    sets = numpy.array([random_set(rng, 3) for _ in range(4)])
    xs = numpy.array([[0.7], [2.5]])
    got = quarrix.dll_rout12_many(sets, xs, library=libraries[0])
    assert got.shape == (2, 4)
    for i in range(2):
        for j in range(4):
            assert bits(got[i, j]) == single12(libraries[0], sets[j].tolist(), xs[i, 0]), (i, j)
    grid = numpy.linspace(0.5, 3.0, 6).reshape(2, 3)
    out = numpy.empty((2, 3))
    assert quarrix.dll_rout12_many(BASE, grid, out=out, library=libraries[0]) is out
    assert [bits(v) for v in out.ravel()] == [single12(libraries[0], BASE, x) for x in grid.ravel()]
    listed = quarrix.dll_rout_many(sets.tolist(), 1.5, 2.0, 6, 1, 3, library=libraries[1])
    arrayed = quarrix.dll_rout_many(sets, 1.5, 2.0, 6, 1, 3, library=libraries[1])
    assert [bits(v) for v in listed] == [bits(v) for v in arrayed]
    assert quarrix.dll_rout12_many(BASE, 2.0, library=libraries[0]).shape == ()
    integer_sets = quarrix.dll_rout12_many(numpy.array([[[1, 1, 1], [25, 1, 1]]]), 2, library=libraries[0])
    assert bits(integer_sets[0]) == single12(libraries[0], [(1.0, 1.0, 1.0), (25.0, 1.0, 1.0)], 2.0)


def test_sets_of_different_n_in_one_list(libraries):
    rng = random.Random(7)
    sets = [random_set(rng, n) for n in (1, 5, 0, 101, 2)]
    got = quarrix.dll_rout12_many(sets, 1.3, library=libraries[0])
    assert [bits(v) for v in got] == [single12(libraries[0], one, 1.3) for one in sets]


def test_a_library_travels_by_pickle(libraries):
    """A Library pickles by its path and loads the same file again, as a
    process pool's or a cluster's workers receive it."""
    again = pickle.loads(pickle.dumps(libraries[1]))
    assert (again.path, again.routine_name) == (libraries[1].path, "DLL_ROUT")
    assert bits(quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3, library=again)) == bits(
        quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3, library=libraries[1]))


def test_results_and_relative_libraries_travel_by_pickle(libraries, paths, tmp_path, monkeypatch):
    """What the mathematics returns round-trips through pickle, as a process
    pool's workers send it back; a Library loaded by a relative path
    carries its absolute path, so it loads the same file from elsewhere."""
    math_library = os.path.join(os.path.dirname(paths["rout"]), "libQuarrix_math.so")
    result = quarrix.math_rout12(BASE, 2.0, library=math_library)
    again = pickle.loads(pickle.dumps(result))
    assert (again, again.correctly_rounded, again.bits) == (result, result.correctly_rounded, result.bits)
    gradient = pickle.loads(pickle.dumps(quarrix.math_rout_gradient(BASE, 1.5, 2.0, 2, 1, 3, library=math_library)))
    assert gradient.value.bits in (106, 256) and gradient.dA.shape == (3,)
    monkeypatch.chdir(os.path.dirname(paths["rout"]))
    relative = quarrix.load(os.path.join(".", os.path.basename(paths["rout"])))
    monkeypatch.chdir(tmp_path)
    (tmp_path / os.path.basename(paths["rout"])).write_text("a decoy that must not be loaded\n")
    moved = pickle.loads(pickle.dumps(relative))
    assert moved.path == os.path.abspath(paths["rout"])
    assert bits(quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3, library=moved)) == bits(
        quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3, library=libraries[1]))


def test_an_empty_batch_is_an_empty_result(libraries, paths):
    """No sets at all, with M >= 0: nothing to hold K1 and K2 against, so
    an empty result, in every _many function."""
    math_library = os.path.join(os.path.dirname(paths["rout"]), "libQuarrix_math.so")
    none = numpy.empty((0, 3, 3))
    assert quarrix.dll_rout_many(none, 1.5, 2.0, 8, 1, 3, library=libraries[1]).shape == (0,)
    assert quarrix.dll_rout12_many(none, 2.0, library=libraries[0]).shape == (0,)
    assert quarrix.math_rout_many(none, 1.5, 2.0, 8, 1, 3, library=math_library)[0].shape == (0,)


def test_the_library_folder_variable(paths, monkeypatch):
    """QUARRIX_LIBRARY_DIR naming no folder is an error naming it, never a
    silent fall-back; empty is unset."""
    monkeypatch.setattr(quarrix._loader, "_cache", {})
    monkeypatch.setenv("QUARRIX_LIBRARY_DIR", "/nonexistent")
    with pytest.raises(OSError) as raised:
        quarrix.dll_rout12(BASE, 2.0)
    assert str(raised.value) == ("QUARRIX_LIBRARY_DIR is '/nonexistent', which is not a folder (unset it, or name "
                                 "the folder that holds libQuarrix1_2.so)")
    monkeypatch.setenv("QUARRIX_LIBRARY_DIR", "")
    package_folder = os.path.dirname(quarrix._loader.__file__)
    assert quarrix._loader._candidates("libQuarrix1_2.so")[0] == os.path.join(package_folder, "libQuarrix1_2.so")


def test_version():
    assert quarrix.__version__ == "1.3.0"


def test_without_numpy_only_the_many_functions_need_it(paths):
    """With NumPy absent the single calls work and the _many functions say
    what they need."""
    program = ("import sys; sys.modules['numpy'] = None; import quarrix\n"
               f"library = quarrix.load({paths['rout12']!r}, routine='DLL_ROUT12')\n"
               "print(quarrix.dll_rout12([(1.0, 1.0, 1.0)], 2.0, library=library))\n"
               "try:\n    quarrix.dll_rout12_many([(1.0, 1.0, 1.0)], [2.0], library=library)\n"
               "except ModuleNotFoundError as error:\n    print(error)\n")
    done = subprocess.run([sys.executable, "-c", program], capture_output=True, text=True, timeout=60,
                          env={**os.environ, "PYTHONPATH": os.environ["QUARRIX_PYTHON_DIR"]})
    assert done.stdout.splitlines() == ["0.7631097637353054", "quarrix's _many functions need NumPy (pip install "
                                        "numpy, or quarrix[many]); the single calls dll_rout and dll_rout12 do not"]


def test_without_the_batch_library_the_calls_go_one_by_one(libraries, monkeypatch):
    """Where Quarrix_batch is missing (an older installation), the same
    results come from one call per evaluation."""
    rng = random.Random(11)
    sets = [random_set(rng, n) for n in (1, 4, 2)]
    native12 = quarrix.dll_rout12_many(sets, [0.7, 1.9, 2.6], library=libraries[0])
    native = quarrix.dll_rout_many(sets, 1.5, [0.7, 1.9, 2.6], 5, 1, 1, library=libraries[1])
    monkeypatch.setattr(quarrix._batch, "_batch_library", lambda library: None)
    assert [bits(v) for v in quarrix.dll_rout12_many(sets, [0.7, 1.9, 2.6], library=libraries[0])] == \
        [bits(v) for v in native12]
    assert [bits(v) for v in quarrix.dll_rout_many(sets, 1.5, [0.7, 1.9, 2.6], 5, 1, 1, library=libraries[1])] == \
        [bits(v) for v in native]


def test_one_shared_set_with_growing_n_copies_every_component(libraries):
    """quarrix_batch.h: one set for all (set_stride 0) with N per evaluation
    (n_stride 1): N = 1, 2, 3, 2 must give the single calls' bits, not
    zeros for the components a smaller N did not copy."""
    import ctypes

    from quarrix._batch import _batch_library

    routine12, _ = libraries
    batch = _batch_library(routine12)
    assert batch is not None
    flat = numpy.array(BASE, dtype=numpy.float64).ravel()
    sizes = numpy.array([1, 2, 3, 2], dtype=numpy.int32)
    xs = numpy.array([2.0], dtype=numpy.float64)
    res = numpy.full(4, numpy.nan)
    batch.quarrix_rout12_many(ctypes.cast(routine12.routine, ctypes.c_void_p), 4, sizes.ctypes.data, 1,
                              flat.ctypes.data, 0, xs.ctypes.data, 0, res.ctypes.data, 1)
    expected = [quarrix.dll_rout12(BASE[:n], 2.0, library=routine12) for n in sizes]
    assert [bits(v) for v in res] == [bits(v) for v in expected]


@pytest.mark.parametrize("shift", [0, 1, -1])
def test_out_overlapping_the_inputs_gives_the_results_of_separate_arrays(libraries, shift):
    """out= overlapping X or W, shifted by one element or not: every entry
    is the single call's, as with a separate output array."""
    grid = numpy.linspace(0.5, 3.0, 9)
    for name in ("x", "w"):
        buffer = numpy.concatenate([grid, grid[-1:]])
        inputs, out = (buffer[:-1], buffer[1:]) if shift == 1 else (buffer[1:], buffer[:-1]) if shift == -1 else \
            (buffer[:-1], buffer[:-1])
        expected = [quarrix.dll_rout(BASE, 1.25 if name == "x" else v, v if name == "x" else 2.0, 3, 1, 2,
                                     library=libraries[1]) for v in inputs.copy()]
        kwargs = {"x": inputs, "w": 1.25} if name == "x" else {"x": 2.0, "w": inputs}
        got = quarrix.dll_rout_many(BASE, m=3, k1=1, k2=2, out=out, library=libraries[1], **kwargs)
        assert got is out
        assert [bits(v) for v in got] == [bits(v) for v in expected], name
    buffer = numpy.concatenate([grid, grid[-1:]])
    xs, out = buffer[:-1], buffer[1:]
    expected = [quarrix.dll_rout12(BASE, v, library=libraries[0]) for v in xs.copy()]
    assert [bits(v) for v in quarrix.dll_rout12_many(BASE, xs, out=out, library=libraries[0])] == \
        [bits(v) for v in expected]


def _in_lanes(libraries):
    from quarrix._batch import _batch_library, _rout12_in_lanes

    routine12, _ = libraries
    in_lanes = _rout12_in_lanes(_batch_library(routine12), routine12)
    assert in_lanes is not None, "Quarrix_batch beside Quarrix1_2 evaluates DLL_ROUT12 in lanes"
    return in_lanes


def test_rout12_in_lanes_has_the_single_calls_bits(libraries):
    """quarrix_rout12_many_in_lanes against single DLL_ROUT12 calls: sets of
    1 to 101 components whose Z fall below 3.75, between 3.75 and 10, above
    10 and on the seams (mixed within a set and across sets), with special
    values, N = 0 and N = 101 (so that pieces of 256 components break
    between and across evaluations), and an N of 102, which is reported and
    left unwritten, as the routine leaves it."""
    rng = numpy.random.default_rng(5)
    count = 600
    sizes = rng.choice([0, 1, 1, 2, 3, 7, 10, 101], size=count).astype(numpy.int32)
    sizes[17] = 102
    sets = numpy.stack([rng.uniform(0.01, 40.0, (count, 102)), rng.uniform(0.2, 2.5, (count, 102)),
                        rng.uniform(0.05, 3.0, (count, 102))], axis=-1)
    sets[3, 0] = (25.0, 1.0, 1.0)  # Z = 10 at X = 2
    sets[5, 0, 2] = numpy.inf
    sets[6, 0, 1] = numpy.nan
    sets[8, 0, 0] = -1.0
    xs = rng.uniform(0.3, 3.0, count)
    xs[3], xs[9] = 2.0, 0.0
    res = numpy.full(count, -7.0)
    in_lanes = _in_lanes(libraries)
    in_lanes(count, sizes.ctypes.data, 1, sets.ctypes.data, 102 * 3, xs.ctypes.data, 1, res.ctypes.data, 1)
    routine12 = libraries[0]
    for i in range(count):
        if sizes[i] > 101:
            assert res[i] == -7.0
            continue
        want = quarrix.dll_rout12(sets[i, :sizes[i]].tolist(), float(xs[i]), library=routine12) if sizes[i] else 1.0
        assert bits(res[i]) == bits(want), (i, sizes[i])


def test_rout12_many_takes_the_lanes_with_one_set_or_one_x(libraries):
    """Strides of 0 (one set and one N for all, or one X for all) and the
    Python function over a grid: the single calls' bits."""
    flat = numpy.array(BASE * 30, dtype=numpy.float64).ravel()
    sizes = numpy.array([90], dtype=numpy.int32)
    xs = numpy.linspace(0.4, 3.0, 40)
    res = numpy.empty(40)
    _in_lanes(libraries)(40, sizes.ctypes.data, 0, flat.ctypes.data, 0, xs.ctypes.data, 1, res.ctypes.data, 1)
    expected = [quarrix.dll_rout12((BASE * 30)[:90], float(x), library=libraries[0]) for x in xs]
    assert [bits(v) for v in res] == [bits(v) for v in expected]
    got = quarrix.dll_rout12_many(BASE, xs, library=libraries[0])
    assert [bits(v) for v in got] == [bits(quarrix.dll_rout12(BASE, float(x), library=libraries[0])) for x in xs]


BROADCAST_MEMORY = r"""
import resource, sys
import numpy
sys.path.insert(0, sys.argv[1])
import quarrix
rng = numpy.random.default_rng(3)
sets = numpy.stack([rng.uniform(0.5, 2.0, (101, 3)) for _ in range(1000)])  # 1000 sets of N = 101 (2.4 MB)
x = rng.uniform(0.5, 2.0, (1000, 1))
library = quarrix.load(sys.argv[2], routine="DLL_ROUT12")
quarrix.dll_rout12_many(sets[:2], x[:2], library=library, threads=2)  # the pool and the libraries loaded
before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
res = quarrix.dll_rout12_many(sets, x, library=library, threads=2)  # (1000, 1000): 8 MB
grown = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss - before
assert res.shape == (1000, 1000)
for i, j in ((0, 0), (999, 999), (17, 423)):
    assert res[i, j] == quarrix.dll_rout12([tuple(t) for t in sets[j]], float(x[i, 0]), library)
print(grown)
"""


def test_broadcast_sets_are_read_in_place_not_copied(paths, tmp_path):
    """1,000 sets of N = 101 broadcast against 1,000 X: the sets are read
    where they lie (by strides along each run of the broadcast shape), so
    memory grows by about the result and X (8 MB each), never by the sets
    repeated for every X (2.4 GB); entries keep the single calls' bits."""
    script = tmp_path / "broadcast.py"
    script.write_text(BROADCAST_MEMORY)
    done = subprocess.run([sys.executable, str(script), os.environ["QUARRIX_PYTHON_DIR"], paths["rout12"]],
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0, done.stderr
    grown_kib = int(done.stdout.split()[-1])
    assert grown_kib < 64 * 1024, grown_kib
