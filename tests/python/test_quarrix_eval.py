"""quarrix-eval: results equal to the C program's, how it finds its
library, and --error.  The CSV fixtures and their messages are
tests/cli/test_cli_fixtures.py."""
import os
import subprocess

import pytest

from conftest import run_eval

GOOD = "A,B,C\n# the first component\n1.0,1.0,1.0\n\n25.0, 1.0, 1.0\n0.5,0.8,2.0\n"

GOOD_CASES = [
    (["--m", "8", "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2"], GOOD, "24.626541272352096"),
    (["--routine", "rout12", "--x", "2"], GOOD, "0.3996421194857192"),
    (["--routine", "rout12", "--x", "2", "--hex"], GOOD, "0x3fd993bc8a52e601"),
    (["--m", "-1", "--k1", "0", "--k2", "99", "--x", "1"], GOOD, "0"),
    (["--routine", "rout12", "--x", "2"], "# only a comment line\n1,1,1\n", None),
]


@pytest.mark.parametrize("args,text,expected", GOOD_CASES)
def test_good_inputs(paths, args, text, expected):
    library = paths["rout12"] if "rout12" in args else paths["rout"]
    status, out, err = run_eval(paths, ["--library", library, *args], text)
    assert status == 0, err
    assert err == ""
    if expected is not None:
        assert out.strip() == expected


def test_missing_library_is_named(paths):
    status, out, err = run_eval(paths, ["--library", "/nonexistent/libQuarrix1_3.so", "--x", "1"], GOOD)
    assert status == 1 and out == ""
    assert err == "quarrix-eval: cannot load the library /nonexistent/libQuarrix1_3.so: no such file\n"


def test_unloadable_library_gives_the_loaders_reason(paths, tmp_path):
    broken = tmp_path / "libQuarrix1_3.so"
    broken.write_text("not a shared object\n")
    status, out, err = run_eval(paths, ["--library", str(broken), "--x", "1"], GOOD)
    assert status == 1 and out == ""
    assert err.startswith(f"quarrix-eval: cannot load the library {broken}: {broken}: ")  # dlerror's words follow


def test_library_found_beside_the_program_not_in_the_working_directory(paths, tmp_path):
    """Without --library: the build tree's lib/ through the run path; a file
    of the library's name in the working directory is never loaded."""
    (tmp_path / "libQuarrix1_3.so").write_text("a decoy that must not be loaded\n")
    env = {k: v for k, v in os.environ.items() if k not in ("QUARRIX_LIBRARY_DIR", "LD_LIBRARY_PATH")}
    done = subprocess.run([paths["eval"], "--m", "8", "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2"],
                          input=GOOD, capture_output=True, text=True, cwd=tmp_path, env=env, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "24.626541272352096\n"


DECOY = "void DLL_ROUT(void* n, void* a, void* b, void* c, void* w, void* x, void* m, void* k1, void* k2, double* res)" \
        " { (void)n; (void)a; (void)b; (void)c; (void)w; (void)x; (void)m; (void)k1; (void)k2; *res = 42.0; }\n"


def test_a_library_in_the_working_directory_is_never_loaded(paths, tmp_path):
    """A loadable decoy that answers 42, in the working directory, reached
    by the loader's search through an empty LD_LIBRARY_PATH entry (the
    working directory): the library beside the program is loaded first,
    by its absolute path."""
    source = tmp_path / "decoy.c"
    source.write_text(DECOY)
    subprocess.run(["cc", "-shared", "-fPIC", "-o", str(tmp_path / "libQuarrix1_3.so"), str(source)], check=True)
    env = {k: v for k, v in os.environ.items() if k != "QUARRIX_LIBRARY_DIR"}
    for search in ("/usr/local/lib:", ":", "", "."):
        done = subprocess.run([paths["eval"], "--m", "8", "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2"],
                              input=GOOD, capture_output=True, text=True, cwd=tmp_path,
                              env={**env, "LD_LIBRARY_PATH": search}, timeout=60)
        assert (done.returncode, done.stdout) == (0, "24.626541272352096\n"), (search, done.stderr)


def test_the_library_folder_variable(paths, tmp_path):
    """QUARRIX_LIBRARY_DIR naming no folder is an error that names it; empty
    is unset."""
    args = [paths["eval"], "--m", "8", "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2"]
    env = dict(os.environ)
    missing = subprocess.run(args, input=GOOD, capture_output=True, text=True, timeout=60,
                             env={**env, "QUARRIX_LIBRARY_DIR": "/nonexistent"})
    assert (missing.returncode, missing.stdout) == (1, "")
    assert missing.stderr == ("quarrix-eval: QUARRIX_LIBRARY_DIR is /nonexistent, which is not a folder (unset it, "
                              "or name the folder that holds libQuarrix1_3.so)\n")
    empty = subprocess.run(args, input=GOOD, capture_output=True, text=True, timeout=60,
                           env={**env, "QUARRIX_LIBRARY_DIR": ""})
    assert (empty.returncode, empty.stdout, empty.stderr) == (0, "24.626541272352096\n", "")


def test_error_report_of_a_nan_res_counts_no_digits(paths):
    """RES NaN has no correct digits to count: the report says none and the
    batch column stays empty (never -inf)."""
    args = ["--library", paths["rout"], "--m", "0", "--k1", "1", "--k2", "1", "--x", "2", "--w", "nan",
            "--allow-nonfinite", "--error"]
    status, out, err = run_eval(paths, args, "1,1,1\n")
    assert status == 0, err
    assert "correct digits: none (RES against the mathematics)" in out.splitlines()
    status, out, err = run_eval(paths, ["--library", paths["rout"], "--batch", "--allow-nonfinite", "--error"],
                                "X,W,M,K1,K2,A1,B1,C1\n2,nan,0,1,1,1,1,1\n")
    assert status == 0, err
    assert out.splitlines()[1] == '2,nan,nan,,,,"RES is not meaningful here: RES is NaN"'


def test_help_has_an_example(paths):
    status, out, _ = run_eval(paths, ["--help"], "")
    assert status == 0
    assert "usage: quarrix-eval" in out and "example:" in out


def test_error_report_against_the_mathematics(paths):
    args = ["--library", paths["rout"], "--m", "8", "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2", "--error"]
    status, out, err = run_eval(paths, args, GOOD)
    assert status == 0, err
    assert out.splitlines() == [
        "24.626541272352096",
        "mathematics: 24.626540882013174",
        "correct digits: 7.8 (RES against the mathematics)",
        "relative error bound of the mathematics: 4.11e-17",
    ]
    status, out, err = run_eval(paths, args + ["--split"], GOOD)
    assert status == 0, err
    assert out.splitlines() == [
        "24.626541272352096",
        "mathematics: 24.626540882013172917",
        "correct digits: 7.8 (RES against the mathematics)",
        "approximation: 7.8 digits (the specified steps, in 100 digits, against the mathematics)",
        "rounding: 12.3 digits (RES against the specified steps)",
    ]


def test_math_needs_no_routine_library(paths):
    """--math and --reference evaluate the mathematics alone: a routine
    library that cannot be loaded does not matter."""
    for option in ("--math", "--reference"):
        status, out, err = run_eval(paths, ["--library", "/nonexistent/libQuarrix1_3.so", option, "--m", "8",
                                            "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2"], GOOD)
        assert status == 0, err
        assert out.startswith("24.62654088201317"), out


def test_printed_bounds_are_never_below_the_bound(paths):
    """200 random DLL_ROUT12 calls through --batch --math: each printed
    bound, read back, is at least the binary64 bound of the C interface;
    each printed value reads back to its bits."""
    import random
    import sys

    sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
    import quarrix

    math_library = os.path.join(os.path.dirname(paths["rout"]), "libQuarrix_math.so")
    rng = random.Random(20261226)
    rows = [(rng.uniform(0.01, 30.0), rng.uniform(0.2, 3.0), rng.uniform(0.01, 5.0), rng.uniform(0.05, 4.0))
            for _ in range(200)]
    text = "A1,B1,C1,X\n" + "".join(f"{a!r},{b!r},{c!r},{x!r}\n" for a, b, c, x in rows)
    status, out, err = run_eval(paths, ["--batch", "--routine", "rout12", "--math"], text)
    assert status == 0, err
    lines = out.splitlines()
    assert lines[0] == "line,value,bound,rounded,absolute_bound"
    for (a, b, c, x), line in zip(rows, lines[1:]):
        _, value, bound, rounded, absolute = line.split(",")
        assert float(absolute) >= abs(float(value)) * expected_bound_floor(bound)
        expected = quarrix.math_rout12([(a, b, c)], x, library=math_library)
        assert float(value) == expected.value
        assert float(bound) >= expected.bound, (line, expected)
        assert rounded == ("yes" if expected.correctly_rounded else "no")


def expected_bound_floor(bound):
    """The least absolute bound a relative one implies, less the rounding of
    the printed digits (three, rounded up): 0 where the relative is inf."""
    return 0.0 if bound == "inf" else float(bound) * 0.98


def test_large_z_error_uses_the_evaluator_and_the_reference_warns(paths):
    """One component at X = 1e-10 (Z = 4e10): RES is right to 16 digits,
    and --error says so from the evaluator; the 100-digit reference, off in
    its eleventh digit there, prints its value with a warning."""
    args = ["--library", paths["rout12"], "--routine", "rout12", "--x", "1e-10"]
    status, out, err = run_eval(paths, [*args, "--error"], "1,1,1\n")
    assert status == 0, err
    digits = float(out.splitlines()[2].split(": ")[1].split(" ")[0])
    assert digits >= 15.9, out
    status, out, err = run_eval(paths, [*args, "--reference"], "1,1,1\n")
    assert status == 0 and "the reference cannot be trusted here: component 1 has Z = 4e+10" in err, err


def stderr_on_a_terminal(paths, args, input_path):
    """quarrix-eval's exit status, stdout and what it wrote to standard
    error when that is a terminal (a pseudo-terminal, as tmux gives)."""
    import pty
    import select
    import tempfile
    primary, secondary = pty.openpty()
    # Standard output to a file: a pipe nobody reads while the terminal is
    # read would fill and stop the program.
    results = tempfile.TemporaryFile()
    with open(input_path) as source:
        process = subprocess.Popen([paths["eval"], *args], stdin=source, stdout=results, stderr=secondary)
    os.close(secondary)
    seen = b""
    while True:
        ready, _, _ = select.select([primary], [], [], 0.2)
        if ready:
            try:
                chunk = os.read(primary, 4096)
            except OSError:  # the other end closed
                break
            if not chunk:
                break
            seen += chunk
        elif process.poll() is not None:
            break
    process.wait(timeout=60)
    os.close(primary)
    results.seek(0)
    out = results.read().decode()
    return process.returncode, out, seen.decode()


@pytest.fixture(scope="module")
def slow_batch(tmp_path_factory):
    """A batch that takes a few seconds on one thread (--error --split at
    M = 20, a quarter of a second a row, in 100 digits)."""
    path = tmp_path_factory.mktemp("progress") / "sweep.csv"
    rows = ["A1,B1,C1,A2,B2,C2,X"] + [f"{1 + i % 7 * 0.3},{0.6 + i % 5 * 0.2},1.1,1,1,1,{0.5 + i % 11 * 0.1}"
                                       for i in range(20)]
    path.write_text("\n".join(rows) + "\n")
    return path


def test_a_long_batch_shows_progress_on_a_terminal_and_nowhere_else(paths, slow_batch):
    args = ["--batch", "--error", "--split", "--m", "20", "--threads", "1", "--library", paths["rout"]]
    status, out, terminal = stderr_on_a_terminal(paths, args, slow_batch)
    assert status == 0 and len(out.splitlines()) == 21
    lines = [line.strip() for line in terminal.replace("\r", "\n").splitlines() if line.strip()]
    assert any(" of 20 rows (" in line and "rows/s" in line and " left" in line for line in lines), lines
    assert lines[-1].startswith("quarrix-eval: 20 rows in ")
    # --quiet: nothing; a pipe: nothing, and the same rows.
    status, quiet_out, quiet_terminal = stderr_on_a_terminal(paths, args + ["--quiet"], slow_batch)
    assert status == 0 and quiet_terminal == "" and quiet_out == out
    with open(slow_batch) as source:
        done = subprocess.run([paths["eval"], *args], stdin=source, capture_output=True, text=True, timeout=120)
    assert done.returncode == 0 and done.stderr == "" and done.stdout == out
