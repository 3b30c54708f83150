"""The host-side index rule is stated once, in quarrix_index_rule.h: the
Python module's checks and the VBA module's refuse exactly the calls it
refuses, on a grid around every limit (printed by index_rule_table)."""
import os
import re
import subprocess
import sys

import pytest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "python"))
import quarrix  # noqa: E402


def rule_table():
    out = subprocess.run([os.environ["QUARRIX_INDEX_RULE_TABLE"]], capture_output=True, text=True, check=True).stdout
    return [tuple(int(v) for v in line.split()) for line in out.splitlines()]


def python_refuses_rout12(n):
    try:
        quarrix._arrays([(1.0, 1.0, 1.0)] * n)
    except ValueError:
        return True
    return False


def python_refuses_rout(n, m, k1, k2):
    try:
        quarrix._arrays([(1.0, 1.0, 1.0)] * n)
        quarrix._checked_orders(m, k1, k2, n)
    except ValueError:
        return True
    return False


def vba_conditions():
    """The conditions under which the VBA worksheet functions give #NUM!
    for an index, as Python expressions over n, m, k1, k2."""
    with open(os.path.join(ROOT, "vba", "Quarrix.bas")) as f:
        source = f.read()
    constants = dict(re.findall(r"Private Const (QUARRIX_MAX_\w+) As Long = (\d+)", source))
    conditions = re.findall(r"^\s*If (.+) Then\n\s*(?:ReadComponents|ReadOrders|QUARRIX_ROUT) = CVErr\(xlErrNum\)", source, re.M)
    conditions = [c for c in conditions if "RES" not in c]  # the result's own check
    names = {"N": "n", "mv": "m", "order": "m", "k1v": "k1", "k2v": "k2", **constants}
    python = []
    for condition in conditions:
        expression = re.sub(r"\b(\w+)\b", lambda w: names.get(w.group(1), w.group(1)), condition)
        expression = expression.replace(" Or ", " or ").replace(" And ", " and ").replace("<>", "!=")
        python.append(expression)
    return constants, python


def test_the_vba_limits_are_the_header_limits():
    constants, _ = vba_conditions()
    with open(os.path.join(ROOT, "include", "quarrix", "quarrix_limits.h")) as f:
        header = dict(re.findall(r"#define (QUARRIX_MAX_\w+) (\d+)", f.read()))
    assert constants == header


def test_python_refuses_what_the_rule_refuses():
    for n, m, k1, k2, rout12, rout in rule_table():
        assert python_refuses_rout12(n) == (rout12 != 0), (n,)
        assert python_refuses_rout(n, m, k1, k2) == (rout != 0), (n, m, k1, k2)


def test_vba_refuses_what_the_rule_refuses():
    _, conditions = vba_conditions()
    assert len(conditions) == 3, conditions  # N, then M, then K1 and K2
    component_check, order_checks = conditions[0], conditions[1:]
    for n, m, k1, k2, rout12, rout in rule_table():
        if n < 1:
            continue  # a range has at least one row
        scope = {"n": n, "m": m, "k1": k1, "k2": k2}
        refused12 = eval(component_check, {}, scope)
        refused = refused12 or any(eval(c, {}, scope) for c in order_checks)
        assert refused12 == (rout12 != 0), (n,)
        assert refused == (rout != 0), (n, m, k1, k2)
