#!/usr/bin/env python3
"""quarrix-calc-excel-names: Excel's names of the Quarrix worksheet functions
in LibreOffice Calc, so that workbooks travel between Excel and Calc.

Excel's module defines QUARRIX_ROUT12, QUARRIX_ROUT, QUARRIX_MATH_ROUT12,
QUARRIX_MATH_ROUT and the _D forms.  Calc's extension has the same
functions, but its .xlsx import does not map those names to the add-in
(LibreOffice 7.4): an .xlsx written by Excel shows #NAME?, and Calc writes
the add-in's programmatic names into the .xlsx it saves.  A Basic function
of each Excel name in the application's Standard library (My Macros),
calling the add-in, makes both work: the Excel names compute and are saved
as they are.  Only the Standard library serves cells this way, so this
program writes one module, QuarrixExcelNames, into it, and takes it out
again; nothing else in the profile changes.  Close LibreOffice first: it
rewrites its libraries when it ends.

    quarrix-calc-excel-names install [--profile DIR]
    quarrix-calc-excel-names remove  [--profile DIR]
    quarrix-calc-excel-names status  [--profile DIR]

DIR is the LibreOffice user profile's "user" folder (by default
~/.config/libreoffice/4/user).  Exit status 0 on success, 1 with a
message otherwise.
"""
import argparse
import os
import re
import sys
from xml.sax.saxutils import escape

MODULE = "QuarrixExcelNames"

# Excel name, the add-in method it calls (the form that takes the
# components as values: a Basic function receives a range's values, not
# the range), its required and optional parameters.
FUNCTIONS = [
    ("QUARRIX_ROUT12", "quarrixRout12Values", ["Components", "X"], []),
    ("QUARRIX_ROUT", "quarrixRoutValues", ["Components", "W", "X", "M", "K1", "K2"], []),
    ("QUARRIX_MATH_ROUT12", "quarrixMathRout12Values", ["Components", "X"], ["WantBound"]),
    ("QUARRIX_MATH_ROUT", "quarrixMathRoutValues", ["Components", "W", "X", "M", "K1", "K2"], ["WantBound"]),
    ("QUARRIX_MATH_ROUT12_D", "quarrixMathRout12DValues", ["Components", "X", "Parameter"], ["WantBound"]),
    ("QUARRIX_MATH_ROUT_D", "quarrixMathRoutDValues", ["Components", "W", "X", "M", "K1", "K2", "Parameter"],
     ["WantBound"]),
]

ELEMENT = f' <library:element library:name="{MODULE}"/>\n'


def basic_source():
    """The module: one function per Excel name, calling the add-in's
    component directly (com.sun.star.sheet.FunctionAccess refuses text and
    truth values for an add-in, and turns an error into an exception).  A
    bad argument gives a NaN, which the cell shows as an error; where the
    call itself fails (the extension not installed) the cell says so in
    words."""
    lines = ["REM Written by quarrix-calc-excel-names; \"quarrix-calc-excel-names remove\" takes it out.",
             "REM Excel's names of the Quarrix worksheet functions, calling the Calc add-in.", ""]
    for name, method, required, optional in FUNCTIONS:
        parameters = ", ".join(required + [f"Optional {p}" for p in optional])
        lines.append(f"Function {name}({parameters})")
        lines.append("    On Error GoTo failed")
        call = f"QuarrixCell(QuarrixAddIn().{method}({', '.join(required)}"
        if optional:
            lines.append(f"    If IsMissing({optional[0]}) Then {optional[0]} = False")
            lines.append(f"    {name} = {call}, {optional[0]}))")
        else:
            lines.append(f"    {name} = {call}))")
        lines.append("    Exit Function")
        lines.append("failed:")
        lines.append(f'    {name} = "{name}: " & Error$')
        lines.append("End Function")
        lines.append("")
    lines += [
        "REM The add-in's component, given the values Basic holds: a range's empty",
        "REM cells as Empty, whole numbers as integers, TRUE as a truth value.",
        "Private Function QuarrixAddIn()",
        '    QuarrixAddIn = CreateUnoService("org.quarrix.calc.QuarrixFunctions")',
        "End Function",
        "",
        "REM The add-in's matrix as the cell's value: one entry as itself, more as",
        "REM a two-dimensional array (an array formula's).",
        "Private Function QuarrixCell(Rows)",
        "    Dim first, i, j, row",
        "    first = Rows(0)",
        "    If UBound(Rows) = 0 And UBound(first) = 0 Then",
        "        QuarrixCell = first(0)",
        "        Exit Function",
        "    End If",
        "    Dim out(UBound(Rows), UBound(first))",
        "    For i = 0 To UBound(Rows)",
        "        row = Rows(i)",
        "        For j = 0 To UBound(row)",
        "            out(i, j) = row(j)",
        "        Next j",
        "    Next i",
        "    QuarrixCell = out",
        "End Function",
    ]
    return "\n".join(lines) + "\n"


def module_file():
    return ('<?xml version="1.0" encoding="UTF-8"?>\n'
            '<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">\n'
            f'<script:module xmlns:script="http://openoffice.org/2000/script" script:name="{MODULE}" '
            'script:language="StarBasic" script:moduleType="normal">' + escape(basic_source()) +
            "</script:module>\n")


class Problem(Exception):
    pass


def paths(profile):
    """The profile's Standard Basic library, its index of modules and the
    module this program writes."""
    standard = os.path.join(profile, "basic", "Standard")
    return standard, os.path.join(standard, "script.xlb"), os.path.join(standard, MODULE + ".xba")


def refuse_while_running(profile):
    # LibreOffice holds this file while it runs with the profile.
    lock = os.path.join(os.path.dirname(os.path.abspath(profile)), ".lock")
    if os.path.exists(lock):
        raise Problem(f"LibreOffice is running with this profile ({lock} exists): close it first")


def write(path, text):
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)


def installed(profile):
    _, library, module = paths(profile)
    if not os.path.exists(library):
        return False
    with open(library, encoding="utf-8") as f:
        return f'library:name="{MODULE}"' in f.read() and os.path.exists(module)


def install(profile):
    if not os.path.isdir(profile):
        raise Problem(f"{profile} is not a folder (give the profile's user folder with --profile)")
    refuse_while_running(profile)
    _, library, module = paths(profile)
    if not os.path.exists(library):
        # LibreOffice lays out the Standard library on its first start, over
        # anything found there before.
        raise Problem(f"{library} does not exist: start LibreOffice once with this profile (it makes its Standard "
                      "library then), close it, and install again")
    with open(library, encoding="utf-8") as f:
        text = f.read()
    if f'library:name="{MODULE}"' not in text:
        if "</library:library>" not in text:
            raise Problem(f"{library} is not a Basic library index this program knows")
        write(library, text.replace("</library:library>", ELEMENT + "</library:library>", 1))
    write(module, module_file())


def remove(profile):
    refuse_while_running(profile)
    _, library, module = paths(profile)
    if os.path.exists(library):
        with open(library, encoding="utf-8") as f:
            text = f.read()
        kept = re.sub(r'[ \t]*<library:element library:name="' + MODULE + r'"/>\n?', "", text)
        if kept != text:
            write(library, kept)
    if os.path.exists(module):
        os.remove(module)


def main(argv=None):
    parser = argparse.ArgumentParser(prog="quarrix-calc-excel-names",
                                     description="Excel's names of the Quarrix functions in LibreOffice Calc's "
                                                 "Standard Basic library (My Macros).")
    parser.add_argument("action", choices=("install", "remove", "status"))
    parser.add_argument("--profile", default=os.path.expanduser("~/.config/libreoffice/4/user"),
                        help="the LibreOffice profile's user folder (default: %(default)s)")
    arguments = parser.parse_args(argv)
    try:
        if arguments.action == "install":
            install(arguments.profile)
            print(f"quarrix-calc-excel-names: the module {MODULE} is in {paths(arguments.profile)[0]}: "
                  f"{', '.join(f[0] for f in FUNCTIONS)} compute in .xlsx files and are saved as they are")
        elif arguments.action == "remove":
            remove(arguments.profile)
            print(f"quarrix-calc-excel-names: the module {MODULE} is not in {paths(arguments.profile)[0]}")
        else:
            print("installed" if installed(arguments.profile) else "not installed")
    except (Problem, OSError) as problem:
        print(f"quarrix-calc-excel-names: {problem}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
