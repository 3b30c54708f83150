"""The VBA module's Declare statements against the C headers: in both the
VBA7 and the older branch, each routine has the C prototype's argument
names in the same order, each by reference with the matching type (a
32-bit integer as Long, a binary64 as Double, SPARE as any reference), and
the example calls each routine with all its arguments."""
import os
import re

import pytest

ROOT = os.environ["QUARRIX_SOURCE_DIR"]
BAS = os.path.join(ROOT, "vba", "Quarrix.bas")
HEADERS = {"DLL_ROUT12": "Quarrix1_2.h", "DLL_ROUT": "Quarrix1_3.h"}
LIBRARIES = {"DLL_ROUT12": "Quarrix1_2.dll", "DLL_ROUT": "Quarrix1_3.dll"}
C_TO_VBA = {"int32_t": "Long", "double": "Double", "void": None}  # void*: any reference


def c_parameters(routine):
    with open(os.path.join(ROOT, "include", "quarrix", HEADERS[routine])) as header:
        text = header.read()
    match = re.search(r"void\s+QUARRIX_CALL\s+" + routine + r"\s*\(([^)]*)\)\s*;", text)
    assert match, f"no prototype of {routine} in {HEADERS[routine]}"
    parameters = []
    for part in match.group(1).split(","):
        m = re.fullmatch(r"\s*(?:const\s+)?(\w+)\s*\*\s*(\w+)\s*", part)
        assert m, f"{routine}: parameter {part.strip()!r} is not a pointer"
        parameters.append((m.group(2), C_TO_VBA[m.group(1)]))
    return parameters


def vba_branches():
    """The Declare lines of the '#If VBA7' and the '#Else' branch."""
    with open(BAS, newline="") as bas:
        text = bas.read()
    assert "\r\n" in text and "\n" not in text.replace("\r\n", ""), "VBA modules use CR LF line ends"
    lines = text.split("\r\n")
    branches = {"VBA7": [], "older": []}
    current = None
    for line in lines:
        if line.startswith("#If VBA7"):
            current = "VBA7"
        elif line.startswith("#Else"):
            current = "older"
        elif line.startswith("#End If"):
            current = None
        elif line.lstrip().startswith(("Public Declare", "Private Declare")):
            assert current, f"a Declare outside the #If VBA7 branches: {line}"
            branches[current].append(line)
    return branches


DECLARE = re.compile(r'Public Declare (PtrSafe )?Sub (\w+) Lib "([^"]+)" \((.*)\)$')
LOADER = re.compile(r'Private Declare (PtrSafe )?Function LoadLibraryW Lib "kernel32" \(ByVal lpLibFileName As (\w+)\) As (\w+)$')


def declaration(lines, routine):
    found = [DECLARE.fullmatch(line) for line in lines]
    found = [m for m in found if m and m.group(2) == routine]
    assert len(found) == 1, f"{routine} is declared {len(found)} times in a branch"
    return found[0]


@pytest.mark.parametrize("branch", ["VBA7", "older"])
@pytest.mark.parametrize("routine", ["DLL_ROUT12", "DLL_ROUT"])
def test_declaration_matches_the_c_prototype(branch, routine):
    m = declaration(vba_branches()[branch], routine)
    assert bool(m.group(1)) == (branch == "VBA7"), "PtrSafe belongs to the VBA7 branch only"
    assert m.group(3) == LIBRARIES[routine]
    vba = []
    for argument in m.group(4).split(","):
        a = re.fullmatch(r"\s*ByRef (\w+) As (\w+)\s*", argument)
        assert a, f"{routine}: argument {argument.strip()!r} is not ByRef NAME As TYPE"
        vba.append((a.group(1), a.group(2)))
    c = c_parameters(routine)
    assert [name for name, _ in vba] == [name for name, _ in c]
    for (name, vba_type), (_, c_type) in zip(vba, c):
        if c_type is not None:
            assert vba_type == c_type, f"{routine}: {name} is {vba_type} in VBA, {c_type} expected"


def module_text():
    with open(BAS, newline="") as bas:
        return bas.read().replace("\r\n", "\n")


def procedure(name):
    """The body of the Sub or Function NAME."""
    m = re.search(r"^Public (?:Sub|Function) " + name + r"\b.*?^End (?:Sub|Function)$", module_text(), re.M | re.S)
    assert m, f"no procedure {name}"
    return m.group(0)


def calls_in(body, routine):
    return re.findall(r"^\s+" + routine + r" (.+)$", body, re.M)


def test_example_calls_each_routine_with_all_arguments():
    body = procedure("QuarrixExample")
    assert "QuarrixLoad()" in body, "the example loads the DLLs first"
    for routine in HEADERS:
        calls = calls_in(body, routine)
        assert len(calls) == 1, f"the example calls {routine} {len(calls)} times"
        assert len(calls[0].split(",")) == len(c_parameters(routine))
        assert "A(LBound(A))" in calls[0], "arrays are passed as their first element, whatever their lower bound"


@pytest.mark.parametrize("branch,pointer", [("VBA7", "LongPtr"), ("older", "Long")])
def test_loader_declared_for_each_bitness(branch, pointer):
    found = [LOADER.fullmatch(line) for line in vba_branches()[branch]]
    found = [m for m in found if m]
    assert len(found) == 1
    assert bool(found[0].group(1)) == (branch == "VBA7")
    assert found[0].group(2) == found[0].group(3) == pointer


# The worksheet function of each routine and the C arguments its own stand for.
WORKSHEET = {"DLL_ROUT12": "QUARRIX_ROUT12", "DLL_ROUT": "QUARRIX_ROUT"}


@pytest.mark.parametrize("routine", ["DLL_ROUT12", "DLL_ROUT"])
def test_worksheet_function_matches_the_c_prototype(routine):
    """Its arguments are the routine's inputs in the C order, the three
    component arrays as one range and N, SPARE and RES left out; the one
    evaluation they share (EvaluateOne) passes every argument of the
    routine, the arrays as element 0 of 101-element Double arrays, with RES
    set to the sentinel first."""
    body = procedure(WORKSHEET[routine])
    header = re.match(r"Public Function \w+\((.*?)\) As Variant", body.replace(" _\n", " "), re.S)
    assert header, f"{WORKSHEET[routine]} is not a Function returning Variant"
    arguments = [re.fullmatch(r"\s*ByVal (\w+) As Variant\s*", a) for a in header.group(1).split(",")]
    assert all(arguments), header.group(1)
    names = [a.group(1) for a in arguments]
    expected = []
    for name, _ in c_parameters(routine):
        if name in ("A", "B", "C"):
            if "components" not in expected:
                expected.append("components")
        elif name not in ("N", "SPARE", "RES"):
            expected.append(name)
    assert names == expected
    assert "EvaluateAll(" in body
    shared = re.search(r"^Private Function EvaluateAll\b.*?^End Function$", module_text(), re.M | re.S).group(0)
    for array in ("A", "B", "C"):
        assert f"{array}(0 To 100) As Double" in shared
    one = re.search(r"^Private Function EvaluateOne\b.*?^End Function$", module_text(), re.M | re.S).group(0)
    calls = calls_in(one, routine)
    assert len(calls) == 1
    assert len(calls[0].split(",")) == len(c_parameters(routine))
    assert calls[0].startswith("N, A(0), B(0), C(0),")
    assert one.index("RES = QUARRIX_UNWRITTEN") < one.index("    " + routine + " ")
