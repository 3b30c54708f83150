"""The LibreOffice Calc add-in in real Calc: the .oxt built from this tree
(scripts/build_calc_addin.sh), installed with unopkg into a private
profile, loaded by a headless soffice, and a sheet whose cells call the
worksheet functions recalculated; every cell is read through the UNO API
(CSV and the values cached in ODF keep only 15 digits) and compared bit
for bit with the Python package on the same libraries, or with the error
it must show."""
import math
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import time

import pytest

sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
import quarrix  # noqa: E402

SOURCE = os.environ["QUARRIX_SOURCE_DIR"]
BUILD = os.environ["QUARRIX_BUILD_DIR"]
SOFFICE = "/usr/lib/libreoffice/program/soffice"
UNOPKG = "/usr/lib/libreoffice/program/unopkg"
ERR_502, ERR_503, ERR_504 = 502, 503, 504  # invalid argument, #NUM!, error in the parameter list

try:
    import uno
    from com.sun.star.beans import PropertyValue
except ImportError:  # pragma: no cover - the test command installs python3-uno
    uno = None


def bits(value):
    return struct.pack("<d", value)


def as_user(command):
    """COMMAND as an unprivileged user when run as root (unopkg refuses
    per-user installs as root)."""
    return (["runuser", "-u", "nobody", "--"] if os.geteuid() == 0 else []) + command


UNOPKG_LISTING = []  # what unopkg list says of the installed extension
WORK = []  # the office's folder, which its user can write
EXCEL_NAMES = os.path.join(SOURCE, "calc", "quarrix_excel_names.py")


def started_office(work, profile, env):
    """A headless soffice on PROFILE, as the office's user, and the
    component context of a connection to it."""
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    server = subprocess.Popen(as_user(["env", f"HOME={work}", SOFFICE, f"-env:UserInstallation={profile}",
                                       "--headless", "--norestore", "--nologo",
                                       f"--accept=socket,host=127.0.0.1,port={port};urp;"]),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    context = None
    for _ in range(240):
        try:
            context = resolver.resolve(f"uno:socket,host=127.0.0.1,port={port};urp;StarOffice.ComponentContext")
            break
        except Exception:  # the office is still starting
            time.sleep(0.25)
    assert context is not None, "soffice did not accept a connection within 60 s"
    return server, context


def stop_office(server, context):
    try:
        context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context).terminate()
    except Exception:  # the bridge goes down with the office
        pass
    try:
        server.wait(timeout=30)
    except subprocess.TimeoutExpired:
        server.kill()


def office_folder(prefix):
    """A folder the office's user can write, the .oxt built into it, and
    the URL of the profile the office will use there."""
    work = tempfile.mkdtemp(prefix=prefix)
    os.chmod(work, 0o777)
    built = subprocess.run(["bash", os.path.join(SOURCE, "scripts", "build_calc_addin.sh"), BUILD, work],
                           capture_output=True, text=True, check=True).stdout.strip()
    os.chmod(built, 0o644)
    return work, built, "file://" + os.path.join(work, "profile")


def add_extension(work, built, profile, env):
    """unopkg add of BUILT into PROFILE, as the office's user."""
    subprocess.run(as_user(["env", f"HOME={work}", UNOPKG, "add", f"-env:UserInstallation={profile}", built]),
                   check=True, capture_output=True, env=env, timeout=300)


@pytest.fixture(scope="module")
def office():
    for needed in (SOFFICE, UNOPKG, "/usr/lib/libreoffice/sdk/bin/unoidl-write"):
        assert os.path.exists(needed), f"{needed} missing: install libreoffice-calc-nogui, python3-uno, libreoffice-dev"
    assert uno is not None, "the Python UNO bridge is missing: install python3-uno"
    work, built, profile = office_folder("quarrix-calc-")
    # The office's environment names a folder of decoy libraries that answer
    # 42: the add-in must load the extension's own, by absolute path.
    decoys = os.path.join(work, "decoys")
    os.makedirs(decoys)
    for name, routine, addresses in (("libQuarrix1_2.so", "DLL_ROUT12", 7), ("libQuarrix1_3.so", "DLL_ROUT", 10)):
        source = os.path.join(decoys, routine + ".c")
        unused = ", ".join(f"void* a{i}" for i in range(addresses - 1))
        with open(source, "w") as decoy:
            decoy.write(f"void {routine}({unused}, double* res) {{ " +
                        " ".join(f"(void)a{i};" for i in range(addresses - 1)) + " *res = 42.0; }\n")
        subprocess.run(["cc", "-shared", "-fPIC", "-o", os.path.join(decoys, name), source], check=True)
    os.chmod(decoys, 0o755)
    env = dict(os.environ, HOME=work, QUARRIX_LIBRARY_DIR=decoys)
    add_extension(work, built, profile, env)
    listed = subprocess.run(as_user(["env", f"HOME={work}", UNOPKG, "list", f"-env:UserInstallation={profile}"]),
                            check=True, capture_output=True, text=True, env=env, timeout=300).stdout
    UNOPKG_LISTING.append(listed)
    WORK.append(work)
    server, context = started_office(work, profile, env)
    yield context
    stop_office(server, context)
    shutil.rmtree(work, ignore_errors=True)


BASE = [(1.0, 1.0, 1.0), (25.0, 1.0, 1.0), (0.5, 0.8, 2.0)]
HARD = [(25.0, 1.0, 1.0), (0.000625, 0.31622776601683794, 1.0)]  # Z = 20 and the low-Z corner

# (formula, what it must show): a number from the package, or an error code.
CELLS = [
    ("=QUARRIX_ROUT12(A1:C3;2)", quarrix.dll_rout12(BASE, 2.0)),
    ("=QUARRIX_ROUT(A1:C3;1.5;2;8;1;3)", quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3)),
    ("=QUARRIX_ROUT(A20:C21;1;1;20;1;2)", quarrix.dll_rout(HARD, 1.0, 1.0, 20, 1, 2)),
    ("=QUARRIX_ROUT(A1:C3;1.5;2;-1;0;99)", 0.0),
    ("=QUARRIX_ROUT12(A1:C5;2)", quarrix.dll_rout12(BASE, 2.0)),  # two empty rows after the last
    ("=QUARRIX_MATH_ROUT12(A1:C3;2)", quarrix.math_rout12(BASE, 2.0)[0]),
    ("=QUARRIX_MATH_ROUT12(A1:C3;2;TRUE())", quarrix.math_rout12(BASE, 2.0)[1]),
    ("=QUARRIX_MATH_ROUT(A20:C21;1;1;20;1;2)", quarrix.math_rout(HARD, 1.0, 1.0, 20, 1, 2)[0]),
    ("=QUARRIX_MATH_ROUT(A1:C3;1.5;2;8;1;3;TRUE())", quarrix.math_rout(BASE, 1.5, 2.0, 8, 1, 3)[1]),
    ("=QUARRIX_ROUT12(A10:C12;2)", ERR_502),     # text in B11
    ("=QUARRIX_ROUT12(A14:C16;2)", ERR_502),     # =NA() in B15: refused, as the command line refuses #N/A
    ("=QUARRIX_ROUT12(A1:B3;2)", ERR_502),       # two columns
    ("=QUARRIX_ROUT12(A1:C3;\"2\")", ERR_502),   # X as text
    ("=QUARRIX_ROUT(A1:C3;1.5;2;21;1;3)", ERR_503),
    ("=QUARRIX_ROUT(A1:C3;1.5;2;8;1;4)", ERR_503),
    ("=QUARRIX_ROUT(A1:C3;1.5;2;2.5;1;3)", ERR_502),
    ("=QUARRIX_ROUT12(A18:C18;2)", ERR_503),     # B = 0: NaN
    ("=QUARRIX_MATH_ROUT12(A18:C18;2)", ERR_503),
    ("=QUARRIX_MATH_ROUT_D(A1:C3;1.5;2;8;1;3;\"B2\")", quarrix.math_rout_gradient(BASE, 1.5, 2.0, 8, 1, 3).dB[1]),
    ("=QUARRIX_MATH_ROUT_D(A1:C3;1.5;2;8;1;3;\"w\";TRUE())",
     quarrix.math_rout_gradient(BASE, 1.5, 2.0, 8, 1, 3).dW_bound),
    ("=QUARRIX_MATH_ROUT12_D(A1:C3;2;\"X\")", quarrix.math_rout12_gradient(BASE, 2.0).dX),
    ("=QUARRIX_MATH_ROUT_D(A1:C3;1.5;2;8;1;3;\"A4\")", ERR_503),   # no fourth component
    ("=QUARRIX_MATH_ROUT12_D(A1:C3;2;\"W\")", ERR_502),            # DLL_ROUT12 has no W
    ("=QUARRIX_MATH_ROUT_D(A1:C3;1.5;2;8;1;3;2)", ERR_502),          # a number, not a name
    # the components read cell by cell: what Calc would turn into 0 or 1 is refused
    ("=QUARRIX_ROUT12(A23:C25;2)", ERR_502),     # B24 empty
    ("=QUARRIX_ROUT12(A27:C29;2)", ERR_502),     # B28 =TRUE()
    ("=QUARRIX_ROUT12(A36:C36;2)", ERR_502),     # C36 =FALSE()
    ("=QUARRIX_ROUT12(A38:C38;2)", ERR_502),     # B38 =""
    ("=QUARRIX_ROUT12(A40:C42;2)", ERR_502),     # an empty range: no component
    ("=QUARRIX_ROUT(A40:C42;1;1;-1;1;1)", ERR_502),
    ("=QUARRIX_ROUT12({1;1;1};2)", ERR_504),     # the components must be a reference
    # an empty row between components is skipped, as a blank line is on the command line
    ("=QUARRIX_ROUT12(A31:C34;2)", quarrix.dll_rout12(BASE, 2.0)),
    ("=QUARRIX_ROUT(A31:C34;1.5;2;8;1;3)", quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3)),
    # the bound flag: a truth value or a number, as in Excel; anything else refused
    ("=QUARRIX_MATH_ROUT12(A1:C3;2;2)", quarrix.math_rout12(BASE, 2.0)[1]),
    ("=QUARRIX_MATH_ROUT12(A1:C3;2;0)", quarrix.math_rout12(BASE, 2.0)[0]),
    ("=QUARRIX_MATH_ROUT12(A1:C3;2;FALSE())", quarrix.math_rout12(BASE, 2.0)[0]),
    ("=QUARRIX_MATH_ROUT12(A1:C3;2;\"TRUE\")", ERR_502),
    ("=QUARRIX_MATH_ROUT12(A1:C3;2;H5)", ERR_502),   # a text cell
    ("=QUARRIX_MATH_ROUT12(A1:C3;2;H1:H2)", ERR_502),  # a range
    # a mathematics that is exactly 0: the value 0; it has no relative bound
    ("=QUARRIX_MATH_ROUT(A44:C45;1;8;1;1;1)", 0.0),
    ("=QUARRIX_MATH_ROUT(A44:C45;1;8;1;1;1;TRUE())", ERR_503),
]


def fill(sheet, first_row, rows):
    for r, row in enumerate(rows):
        for c, value in enumerate(row):
            cell = sheet.getCellByPosition(c, first_row + r)
            if isinstance(value, str):
                cell.setFormula(value) if value.startswith("=") else cell.setString(value)
            else:
                cell.setValue(value)


@pytest.fixture(scope="module")
def sheet(office):
    desktop = office.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", office)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True
    document = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
    sheet = document.Sheets.getByIndex(0)
    fill(sheet, 0, BASE)
    fill(sheet, 9, [BASE[0], (25.0, "x", 1.0), BASE[2]])
    fill(sheet, 13, [BASE[0], (25.0, "=NA()", 1.0), BASE[2]])
    fill(sheet, 17, [(1.0, 0.0, 1.0)])
    fill(sheet, 19, HARD)
    fill(sheet, 22, [BASE[0], (25.0, 1.0, 1.0), BASE[2]])
    sheet.getCellByPosition(1, 23).setString("")  # B24 empty
    fill(sheet, 26, [BASE[0], (25.0, "=TRUE()", 1.0), BASE[2]])
    fill(sheet, 30, [BASE[0]])
    fill(sheet, 32, [BASE[1], BASE[2]])         # row 32 empty between
    fill(sheet, 35, [(1.0, 1.0, "=FALSE()")])
    fill(sheet, 37, [(1.0, "=\"\"", 1.0)])
    fill(sheet, 43, [(1.0, 1.0, 1.0), (0.5, 2.0, 3.0)])
    sheet.getCellByPosition(7, 4).setString("t")  # H5: a text cell for the bound flag
    for row, x in enumerate((1.0, 2.0, "t")):
        cell = sheet.getCellByPosition(7, row)
        cell.setString(x) if isinstance(x, str) else cell.setValue(x)
    for row, (formula, _) in enumerate(CELLS):
        sheet.getCellByPosition(10, row).setFormula(formula)
    sheet.getCellRangeByName("M1:M3").setArrayFormula("=QUARRIX_ROUT12(A1:C3;H1:H3)")
    document.calculateAll()
    yield sheet
    document.close(True)


@pytest.mark.parametrize("row", range(len(CELLS)), ids=[formula for formula, _ in CELLS])
def test_cell_shows_the_package_bits_or_its_error(sheet, row):
    formula, expected = CELLS[row]
    cell = sheet.getCellByPosition(10, row)
    if isinstance(expected, int) and not isinstance(expected, bool) and expected in (ERR_502, ERR_503, ERR_504):
        assert cell.getError() == expected, (formula, cell.getError(), cell.getValue())
    else:
        assert cell.getError() == 0, (formula, cell.getError())
        assert bits(cell.getValue()) == bits(expected), (formula, cell.getValue(), expected)


def test_a_range_of_x_gives_an_array_with_an_error_where_x_is_text(sheet):
    cells = [sheet.getCellByPosition(12, row) for row in range(3)]
    assert [bits(c.getValue()) for c in cells[:2]] == [bits(quarrix.dll_rout12(BASE, x)) for x in (1.0, 2.0)]
    assert [c.getError() for c in cells] == [0, 0, ERR_503]


def test_the_function_wizard_describes_each_function(office):
    descriptions = office.ServiceManager.createInstanceWithContext("com.sun.star.sheet.FunctionDescriptions", office)
    found = {}
    for i in range(descriptions.getCount()):
        entry = {p.Name: p.Value for p in descriptions.getByIndex(i)}
        if entry["Name"].startswith("QUARRIX_"):
            found[entry["Name"]] = entry
    assert set(found) == {"QUARRIX_ROUT12", "QUARRIX_ROUT", "QUARRIX_MATH_ROUT12", "QUARRIX_MATH_ROUT",
                          "QUARRIX_MATH_ROUT12_D", "QUARRIX_MATH_ROUT_D"}
    arguments = [a.Name for a in found["QUARRIX_ROUT"]["Arguments"]]
    assert arguments == ["components", "w", "x", "m", "k1", "k2"]
    # Required what is required; the wizard marks an `any` optional, and X
    # is one so that it can be a range; the bound flag is optional.
    optional = {name: [a.Name for a in entry["Arguments"] if a.IsOptional] for name, entry in found.items()}
    assert optional == {"QUARRIX_ROUT12": ["x"], "QUARRIX_ROUT": ["x"], "QUARRIX_MATH_ROUT12": ["x", "wantBound"],
                        "QUARRIX_MATH_ROUT": ["x", "wantBound"], "QUARRIX_MATH_ROUT12_D": ["x", "wantBound"],
                        "QUARRIX_MATH_ROUT_D": ["x", "wantBound"]}, optional
    assert "DLL_ROUT" in found["QUARRIX_ROUT"]["Description"]


def test_the_extension_names_its_publisher_description_and_oldest_libreoffice(office):
    listed = UNOPKG_LISTING[0]
    assert "org.quarrix.calc" in listed
    assert "Description: QUARRIX_ROUT12 and QUARRIX_ROUT" in listed, listed  # unopkg shows no publisher
    with open(os.path.join(SOURCE, "calc", "description.xml")) as description:
        text = description.read()
    assert 'LibreOffice-minimal-version value="7.4"' in text and "<publisher><name" in text


def test_the_vba_module_compiles_in_libreoffice_basic(office):
    """A smoke check of the Excel module's syntax: LibreOffice Basic with VBA
    support compiles it, with a sentinel function after it, into a
    document's library (a module that fails to compile runs nothing, and the
    sentinel then gives no value; headless Calc shows no message)."""
    with open(os.path.join(SOURCE, "vba", "Quarrix.bas"), newline="") as bas:
        source = bas.read().replace("\r\n", "\n")
    desktop = office.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", office)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True

    def sentinel_after(text):
        document = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
        try:
            library = document.BasicLibraries.createLibrary("QuarrixCheck")
            library.insertByName("Quarrix", "Option VBASupport 1\n" + text +
                                 "\nFunction QuarrixSentinel()\n    QuarrixSentinel = 42\nEnd Function\n")
            script = document.getScriptProvider().getScript(
                "vnd.sun.star.script:QuarrixCheck.Quarrix.QuarrixSentinel?language=Basic&location=document")
            return script.invoke((), (), ())[0]
        finally:
            document.close(True)

    assert sentinel_after(source) == 42
    # The control: the Debug.Print form Basic does not take fails the compile.
    assert sentinel_after(source.replace('Debug.Print "DLL_ROUT = " & ', 'Debug.Print "DLL_ROUT = "; ')) is None


# --- Workbooks between Excel and Calc -----------------------------------

@pytest.fixture(scope="module")
def excel_office():
    """An office of its own, as a user sets it up to exchange workbooks with
    Excel: the extension installed, LibreOffice started once (it lays out
    the Standard Basic library then), closed, quarrix-calc-excel-names
    install run, and the office started again.  Yields (context, folder)."""
    work, built, profile = office_folder("quarrix-excel-")
    env = dict(os.environ, HOME=work)
    add_extension(work, built, profile, env)
    stop_office(*started_office(work, profile, env))
    done = subprocess.run(as_user(["env", f"HOME={work}", sys.executable, EXCEL_NAMES, "install", "--profile",
                                   os.path.join(work, "profile", "user")]),
                          capture_output=True, text=True, env=env, timeout=60)
    assert done.returncode == 0 and "QuarrixExcelNames" in done.stdout, done.stderr
    server, context = started_office(work, profile, env)
    yield context, work
    stop_office(server, context)
    shutil.rmtree(work, ignore_errors=True)


EXCEL_CELLS = [  # (cell, formula as Excel writes it, what Calc must show)
    ("E1", "=QUARRIX_ROUT12(A1:C3,2)", quarrix.dll_rout12(BASE, 2.0)),
    ("E2", "=QUARRIX_ROUT(A1:C3,1.5,2,8,1,3)", quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3)),
    ("E3", "=quarrix_rout12(A1:C3,2)", quarrix.dll_rout12(BASE, 2.0)),  # Excel keeps what was typed
    ("E4", "=QUARRIX_MATH_ROUT12(A1:C3,2)", quarrix.math_rout12(BASE, 2.0)[0]),
    ("E5", "=QUARRIX_MATH_ROUT(A1:C3,1.5,2,8,1,3,TRUE)", quarrix.math_rout(BASE, 1.5, 2.0, 8, 1, 3)[1]),
    ("E6", "=QUARRIX_MATH_ROUT_D(A1:C3,1.5,2,8,1,3,\"A2\")",
     quarrix.math_rout_gradient(BASE, 1.5, 2.0, 8, 1, 3).dA[1]),
    ("E7", "=QUARRIX_MATH_ROUT12_D(A1:C3,2,\"X\")", quarrix.math_rout12_gradient(BASE, 2.0).dX),
    ("E8", "=QUARRIX_ROUT12(A1:C6,2)", quarrix.dll_rout12(BASE, 2.0)),  # empty rows after the last
    ("E9", "=QUARRIX_ROUT12(A10:C12,2)", ERR_503),  # text in a component: an error (#NUM!)
    # TRUE in a component: Basic holds a range's truth values as numbers,
    # so through Excel's names it counts as 1 (typed in Calc it is refused).
    ("E10", "=QUARRIX_ROUT12(A14:C14,2)", quarrix.dll_rout12([(1.0, 1.0, 1.0)], 2.0)),
    ("E11", "=QUARRIX_ROUT(A1:C3,1.5,2,21,1,3)", ERR_503),  # M beyond 20
    ("E12", "=QUARRIX_ROUT12(A16:C17,2)", ERR_503),  # a component with an empty cell
]


def openpyxl_module():
    try:
        import openpyxl
    except ImportError:  # pragma: no cover - the test command installs python3-openpyxl
        pytest.fail("openpyxl is missing: install python3-openpyxl")
    return openpyxl


def excel_workbook(path):
    """An .xlsx as Excel writes one (openpyxl): components, then the cells."""
    openpyxl = openpyxl_module()
    book = openpyxl.Workbook()
    cells = book.active
    for first, rows in ((1, BASE), (10, [BASE[0], (25.0, "text", 1.0), BASE[2]]), (14, [(1.0, True, 1.0)]),
                        (16, [BASE[0], (25.0, None, 1.0)])):
        for r, row in enumerate(rows, first):
            for c, v in enumerate(row, 1):
                if v is not None:
                    cells.cell(r, c, v)
    for name, formula, _ in EXCEL_CELLS:
        cells[name] = formula
    book.save(path)
    os.chmod(path, 0o666)


def stored(document, url, filter_name):
    target = PropertyValue()
    target.Name, target.Value = "FilterName", filter_name
    document.storeToURL(url, (target,))


def opened(context, path):
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True
    document = desktop.loadComponentFromURL("file://" + path, "_blank", 0, (hidden,))
    document.calculateAll()
    return document


def shows(cell, expected):
    if isinstance(expected, int):
        return cell.getError() == expected
    return cell.getError() == 0 and bits(cell.getValue()) == bits(expected)


def test_an_excel_workbook_computes_in_calc_and_is_saved_with_excel_s_names(excel_office):
    """With quarrix-calc-excel-names installed, an .xlsx written as Excel
    writes it computes in Calc with the package's bits (an error where a
    bad argument is), and saved again as .xlsx it holds Excel's names, which
    Excel's module defines."""
    openpyxl = openpyxl_module()
    context, work = excel_office
    path = os.path.join(work, "from_excel.xlsx")
    excel_workbook(path)
    document = opened(context, path)
    try:
        cells = document.Sheets.getByIndex(0)
        wrong = [(name, cells.getCellRangeByName(name).getString()) for name, _, expected in EXCEL_CELLS
                 if not shows(cells.getCellRangeByName(name), expected)]
        assert not wrong
        saved = os.path.join(work, "saved_by_calc.xlsx")
        stored(document, "file://" + saved, "Calc MS Excel 2007 XML")
    finally:
        document.close(True)
    formulas = {name: openpyxl.load_workbook(saved).active[name].value for name, _, _ in EXCEL_CELLS}
    assert formulas["E1"] == "=QUARRIX_ROUT12(A1:C3,2)"
    assert formulas["E6"] == "=QUARRIX_MATH_ROUT_D(A1:C3,1.5,2,8,1,3,\"A2\")"
    assert not any("ORG.QUARRIX" in (f or "") for f in formulas.values()), formulas


def test_functions_typed_in_calc_stay_the_add_in_s_with_excel_names_installed(excel_office):
    """A formula typed in Calc still calls the add-in (its cell-by-cell
    checks, its programmatic name in .ods), not the Basic functions."""
    context, work = excel_office
    desktop = context.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", context)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True
    document = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
    try:
        cells = document.Sheets.getByIndex(0)
        fill(cells, 0, BASE)
        cell = cells.getCellByPosition(4, 0)
        cell.setFormula("=QUARRIX_ROUT12(A1:C3;2)")
        document.calculateAll()
        assert cell.getFormula().startswith("=ORG.QUARRIX.CALC.QUARRIXFUNCTIONS.QUARRIXROUT12(")
        assert shows(cell, quarrix.dll_rout12(BASE, 2.0))
    finally:
        document.close(True)


XLS_CELLS = [("=QUARRIX_ROUT12(A1:C3;2)", quarrix.dll_rout12(BASE, 2.0)),
             ("=QUARRIX_ROUT(A1:C3;1.5;2;8;1;3)", quarrix.dll_rout(BASE, 1.5, 2.0, 8, 1, 3)),
             ("=QUARRIX_MATH_ROUT12(A1:C3;2;TRUE())", quarrix.math_rout12(BASE, 2.0)[1])]


def test_a_calc_workbook_saved_as_xls_computes_again(office):
    """The .xls filter writes the functions' compatibility names (Excel's),
    without any install step; the file reopened computes with the same bits."""
    desktop = office.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", office)
    hidden = PropertyValue()
    hidden.Name, hidden.Value = "Hidden", True
    document = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (hidden,))
    path = os.path.join(WORK[0], "from_calc.xls")
    try:
        cells = document.Sheets.getByIndex(0)
        fill(cells, 0, BASE)
        for row, (formula, _) in enumerate(XLS_CELLS):
            cells.getCellByPosition(4, row).setFormula(formula)
        stored(document, "file://" + path, "MS Excel 97")
    finally:
        document.close(True)
    with open(path, "rb") as saved:
        assert b"QUARRIX_ROUT12" in saved.read()  # Excel's name, as BIFF stores an add-in's
    document = opened(office, path)
    try:
        cells = document.Sheets.getByIndex(0)
        for row, (formula, expected) in enumerate(XLS_CELLS):
            cell = cells.getCellByPosition(4, row)
            assert shows(cell, expected), (formula, cell.getFormula(), cell.getString())
    finally:
        document.close(True)


def test_excel_names_install_is_explicit_reversible_and_refused_while_the_office_runs(tmp_path):
    """The step on a profile's files: install writes one module into the
    Standard library and names it in the library's index, twice is once;
    remove gives the index back as it was; both refuse while LibreOffice
    holds the profile; a profile LibreOffice has not started with is
    refused with what to do."""
    user = tmp_path / "4" / "user"
    standard = user / "basic" / "Standard"
    standard.mkdir(parents=True)
    index = ('<?xml version="1.0" encoding="UTF-8"?>\n<!DOCTYPE library:library PUBLIC "-//OpenOffice.org//DTD '
             'OfficeDocument 1.0//EN" "library.dtd">\n<library:library xmlns:library="http://openoffice.org/2000/library"'
             ' library:name="Standard" library:readonly="false" library:passwordprotected="false">\n'
             ' <library:element library:name="Module1"/>\n</library:library>\n')
    (standard / "script.xlb").write_text(index)
    (standard / "Module1.xba").write_text("the user's own module")

    def run(*arguments, profile=user):
        return subprocess.run([sys.executable, EXCEL_NAMES, *arguments, "--profile", str(profile)],
                              capture_output=True, text=True, timeout=60)

    assert run("status").stdout.strip() == "not installed"
    for _ in range(2):
        assert run("install").returncode == 0
    text = (standard / "script.xlb").read_text()
    assert text.count('library:name="QuarrixExcelNames"') == 1 and 'library:name="Module1"' in text
    module = (standard / "QuarrixExcelNames.xba").read_text()
    assert "Function QUARRIX_ROUT12(Components, X)" in module and "quarrixRout12Values" in module
    assert run("status").stdout.strip() == "installed"
    (user.parent / ".lock").write_text("")
    refused = run("remove")
    assert refused.returncode == 1 and "LibreOffice is running" in refused.stderr
    (user.parent / ".lock").unlink()
    assert run("remove").returncode == 0
    assert (standard / "script.xlb").read_text() == index
    assert not (standard / "QuarrixExcelNames.xba").exists()
    assert (standard / "Module1.xba").read_text() == "the user's own module"
    assert run("status").stdout.strip() == "not installed"
    missing = run("install", profile=tmp_path / "none")
    assert missing.returncode == 1 and "is not a folder" in missing.stderr
    (tmp_path / "new" / "user" / "basic").mkdir(parents=True)
    fresh = run("install", profile=tmp_path / "new" / "user")
    assert fresh.returncode == 1 and "start LibreOffice once with this profile" in fresh.stderr
