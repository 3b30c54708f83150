"""The Python module: results bit for bit equal to the C program's, the
inputs it rejects with their messages, and how it finds the libraries."""
import math
import os
import re
import struct

import pytest

import quarrix
from conftest import run_eval

BASE = [(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)]
MANY = [(0.9 + 0.05 * i, 1.1 + 0.004 * i, 1.2 - 0.003 * i) for i in range(101)]


def bits(x):
    return struct.unpack("<Q", struct.pack("<d", x))[0]


def csv(components):
    return "".join(f"{a!r},{b!r},{c!r}\n" for a, b, c in components)


# (components, routine, x, w, m, k1, k2)
EVALUATIONS = [
    (BASE, "rout12", 2.0, None, None, None, None),
    (BASE[:1], "rout12", 0.5, None, None, None, None),
    (MANY, "rout12", 1.25, None, None, None, None),
    (BASE, "rout", 2.0, 1.5, 8, 1, 3),
    (BASE, "rout", 2.0, 1.5, 0, 2, 2),
    (BASE, "rout", 2.0, 1.5, -1, 1, 2),
    (BASE, "rout", 1.9999999999999998, -0.25, 5, 2, 1),
    (MANY, "rout", 1.25, 0.75, 20, 1, 2),
    (MANY, "rout", 0.7, 2.0, 12, 101, 50),
]


@pytest.mark.parametrize("components,routine,x,w,m,k1,k2", EVALUATIONS)
def test_results_equal_the_c_program_bit_for_bit(paths, components, routine, x, w, m, k1, k2):
    if routine == "rout12":
        library = quarrix.load(paths["rout12"], routine="DLL_ROUT12")
        got = quarrix.dll_rout12(components, x=x, library=library)
        args = ["--routine", "rout12", "--library", paths["rout12"], "--x", repr(x), "--hex"]
    else:
        library = quarrix.load(paths["rout"])
        got = quarrix.dll_rout(components, w=w, x=x, m=m, k1=k1, k2=k2, library=library)
        args = ["--library", paths["rout"], "--x", repr(x), "--w", repr(w), "--m", str(m), "--k1", str(k1),
                "--k2", str(k2), "--hex"]
    status, out, err = run_eval(paths, args, csv(components))
    assert status == 0, err
    assert f"0x{bits(got):016x}" == out.strip()


def test_components_from_three_sequences(paths):
    library = quarrix.load(paths["rout12"], routine="DLL_ROUT12")
    a, b, c = zip(*BASE)
    assert quarrix.components(a, b, c) == BASE
    assert bits(quarrix.dll_rout12(quarrix.components(a, b, c), 2.0, library)) == bits(
        quarrix.dll_rout12(BASE, 2.0, library))


REJECTED = [
    (dict(components=MANY + [(1.0, 1.0, 1.0)]), "102 components given; the library takes at most 101"),
    (dict(m=21), "M = 21 is outside -1..20"),
    (dict(m=-2), "M = -2 is outside -1..20"),
    (dict(k1=0), "K1 = 0 is outside 1..101"),
    (dict(k2=102), "K2 = 102 is outside 1..101"),
    (dict(k2=4), "K2 = 4 names a component that was not given (N = 3)"),
    (dict(m=2.0), "M must be an integer, not 2.0"),
    (dict(components=[(1.0, 2.0)]), "component 1 must be an (A, B, C) triple, not 2 values"),
    (dict(components=[(1.0, 1.0, 1.0), 7]), "component 2 must be an (A, B, C) triple, not 7"),
    (dict(components=[(1.0, "b", 1.0)]), "B of component 1 must be a number, not 'b'"),
    (dict(x="two"), "X must be a number, not 'two'"),
    (dict(components=2.0), "components must be a sequence of (A, B, C) triples, not 2.0"),
    (dict(components=None), "components must be a sequence of (A, B, C) triples, not None"),
    (dict(x=[1.0, 2.0]), "X must be a number, not [1.0, 2.0] (for many values at once, the _many functions take "
     "arrays)"),
]


@pytest.mark.parametrize("change,message", REJECTED)
def test_rejected_inputs_raise_value_error(paths, change, message):
    call = dict(components=BASE, w=1.0, x=1.0, m=2, k1=1, k2=2, library=quarrix.load(paths["rout"]))
    call.update(change)
    with pytest.raises(ValueError) as raised:
        quarrix.dll_rout(**call)
    assert str(raised.value) == message


def test_negative_order_needs_no_valid_components(paths):
    library = quarrix.load(paths["rout"])
    assert bits(quarrix.dll_rout(BASE, w=math.nan, x=1.0, m=-1, k1=0, k2=500, library=library)) == bits(0.0)


def test_wrong_library_for_the_routine(paths):
    with pytest.raises(ValueError, match="exports DLL_ROUT12, not DLL_ROUT"):
        quarrix.dll_rout(BASE, 1.0, 1.0, 2, 1, 2, library=quarrix.load(paths["rout12"], routine="DLL_ROUT12"))
    with pytest.raises(OSError, match="does not export DLL_ROUT"):
        quarrix.load(paths["rout12"], routine="DLL_ROUT")
    with pytest.raises(OSError, match="cannot load"):
        quarrix.load("/nonexistent/libQuarrix1_3.so")


def test_finds_the_libraries_through_the_environment(paths, tmp_path, monkeypatch):
    for key, name in (("rout", "libQuarrix1_3.so"), ("rout12", "libQuarrix1_2.so")):
        os.symlink(paths[key], tmp_path / name)
    monkeypatch.setenv("QUARRIX_LIBRARY_DIR", str(tmp_path))
    monkeypatch.setattr(quarrix._loader, "_cache", {})
    explicit = quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3, library=quarrix.load(paths["rout"]))
    assert bits(quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3)) == bits(explicit)
    assert quarrix.dll_rout12(BASE, 2.0) == 0.3996421194857192


def test_accuracy_in_process(paths):
    library = quarrix.load(paths["rout"])
    reference_library = os.path.join(os.path.dirname(paths["rout"]), "libQuarrix_reference.so")
    report = quarrix.accuracy(BASE, x=2.0, w=1.5, m=8, k1=1, k2=3, library=library,
                              reference_library=reference_library)
    assert report["res"] == 24.626541272352096
    assert report["mathematics_text"].startswith("24.62654088201317291650720960669504")
    assert round(report["correct_digits"], 1) == 7.8
    assert round(report["approximation_digits"], 1) == 7.8
    assert round(report["rounding_digits"], 1) == 12.3
    assert report["meaningful"] and report["why"] == ""
    value = quarrix.reference(BASE, x=2.0, w=1.5, m=8, k1=1, k2=3, reference_library=reference_library)
    assert value == float(report["mathematics_text"])


def test_limits_are_the_public_headers():
    """The module's limits are the ones hosts read from quarrix_limits.h."""
    header = os.path.join(os.environ["QUARRIX_PYTHON_DIR"], "..", "include", "quarrix", "quarrix_limits.h")
    with open(header) as text:
        defined = dict(re.findall(r"#define QUARRIX_(MAX_\w+) (\d+)", text.read()))
    assert {name: int(value) for name, value in defined.items()} == {
        "MAX_COMPONENTS": quarrix.MAX_COMPONENTS,
        "MAX_ORDER": quarrix.MAX_ORDER,
    }


def test_the_namespace_and_a_library_describe_themselves(paths):
    """dir(quarrix) holds what the package offers (no import artefacts), and
    a Library says which file and routine it holds."""
    assert "annotations" not in dir(quarrix)
    assert set(quarrix.__all__) <= set(dir(quarrix))
    library = quarrix.load(paths["rout12"], routine="DLL_ROUT12")
    assert repr(library) == f"Library({paths['rout12']!r}, routine='DLL_ROUT12')"


def test_accuracy_and_reference_refuse_positional_w_and_x():
    """accuracy() and reference() once took (components, x, w, ...), the
    reverse of dll_rout's order: a positional call raises, naming the change,
    instead of swapping W and X silently."""
    for function in (quarrix.accuracy, quarrix.reference):
        with pytest.raises(TypeError, match="keywords only.*reverse of dll_rout"):
            function(BASE, 1.5, 2.0, 8, 1, 3)


def test_every_public_function_has_numpydoc_sections():
    """Each function of quarrix.__all__ documents its parameters, what it
    returns and an example, in numpydoc's sections."""
    import inspect
    missing = {}
    for name in quarrix.__all__:
        item = getattr(quarrix, name)
        if not inspect.isfunction(item):
            continue
        doc = inspect.getdoc(item) or ""
        absent = [s for s in ("Parameters\n----------", "Returns\n-------", "Examples\n--------") if s not in doc]
        if absent:
            missing[name] = absent
    assert not missing, missing
