"""The module's argument checks as a table of accepted and refused inputs,
and the many-evaluation functions against single calls, bit for bit."""
import math
import random
import struct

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
    ("x", [2.0], False, "X must be a number, not [2.0]"),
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


def test_one_set_for_many_x_and_threads_agree(libraries):
    xs = numpy.linspace(0.25, 4.0, 2000)
    one_thread = quarrix.dll_rout_many(BASE, 1.5, xs, 8, 1, 3, threads=1, library=libraries[1])
    all_cores = quarrix.dll_rout_many(BASE, 1.5, xs, 8, 1, 3, library=libraries[1])
    assert [bits(v) for v in one_thread] == [bits(v) for v in all_cores]
    assert bits(one_thread[numpy.searchsorted(xs, 2.0)]) == bits(
        quarrix.dll_rout(BASE, 1.5, float(xs[numpy.searchsorted(xs, 2.0)]), 8, 1, 3, library=libraries[1]))
    assert quarrix.dll_rout12_many(BASE, [2.0, 2.0], library=libraries[0]).tolist() == [0.3996421194857192] * 2


MANY_REFUSED = [
    (dict(x=[1.0, 2.0], w=[1.0, 2.0, 3.0]), "the sequences differ in length: [2, 3]"),
    (dict(x=[1.0, "2"]), "X[1] must be a number, not '2'"),
    (dict(x=[[1.0], [2.0]]), "X must be a number or a one-dimensional sequence, not 2-dimensional"),
    (dict(k2=4), "K2 = 4 names a component that was not given (N = 3)"),
    (dict(m=numpy.bool_(False)), "M must be an integer, not False"),
]


@pytest.mark.parametrize("change,message", MANY_REFUSED)
def test_many_refuses_like_single_calls(libraries, change, message):
    call = dict(component_sets=BASE, w=1.5, x=[1.0, 2.0], m=8, k1=1, k2=3, library=libraries[1])
    call.update(change)
    with pytest.raises(ValueError) as raised:
        quarrix.dll_rout_many(**call)
    assert str(raised.value) == message


def test_version():
    assert quarrix.__version__ == "1.3.0"
