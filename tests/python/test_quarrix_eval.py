"""quarrix-eval: good inputs with their results, bad inputs with their exit
status and message (and nothing on standard output)."""
import os
import subprocess

import pytest

from conftest import run_eval

GOOD = "A,B,C\n1.0,1.0,1.0  # the first component\n\n25.0, 1.0, 1.0\n0.5,0.8,2.0\n"

GOOD_CASES = [
    (["--m", "8", "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2"], GOOD, "24.626541272352096"),
    (["--routine", "rout12", "--x", "2"], GOOD, "0.3996421194857192"),
    (["--routine", "rout12", "--x", "2", "--hex"], GOOD, "0x3fd993bc8a52e601"),
    (["--m", "-1", "--k1", "0", "--k2", "99"], GOOD, "0"),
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


TOO_MANY = "".join("1,1,1\n" for _ in range(102))

BAD_CASES = [
    ([], "1.0,1.0\n", "line 1: expected 3 fields A,B,C, found 2"),
    ([], "1,1,1\n2,x,3\n", "line 2, field 2 (B): 'x' is not a number"),
    ([], "1,1,1\n2,,3\n", "line 2, field 2 (B): '' is not a number"),
    ([], "1,1,1,1\n", "line 1: expected 3 fields A,B,C, found 4"),
    ([], TOO_MANY, "line 102: too many components (at most 101)"),
    (["--m", "21"], GOOD, "--m 21 is outside -1..20"),
    (["--k2", "4"], GOOD, "--k2 4 is outside 1..3 (the components given)"),
    (["--k1", "0"], GOOD, "--k1 0 is outside 1..3 (the components given)"),
    ([], "", "no components in the input"),
    ([], "A,B,C\n# nothing\n", "no components in the input"),
    (["--x", "abc"], GOOD, "option --x: 'abc' is not a number"),
    (["--m", "1.5"], GOOD, "option --m: '1.5' is not an integer"),
    (["--m"], GOOD, "option --m needs a value"),
    (["--routine", "other"], GOOD, "option --routine: 'other' is neither rout nor rout12"),
    (["--frobnicate"], GOOD, "unknown option --frobnicate (see --help)"),
]


@pytest.mark.parametrize("args,text,message", BAD_CASES)
def test_bad_inputs(paths, args, text, message):
    status, out, err = run_eval(paths, ["--library", paths["rout"], *args], text)
    assert status == 1
    assert out == ""
    assert err == f"quarrix-eval: {message}\n"


def test_missing_library_is_named(paths):
    status, out, err = run_eval(paths, ["--library", "/nonexistent/libQuarrix1_3.so"], GOOD)
    assert status == 1 and out == ""
    assert "cannot load the library (tried /nonexistent/libQuarrix1_3.so: no such file)" in err


def test_unloadable_library_gives_the_loaders_reason(paths, tmp_path):
    broken = tmp_path / "libQuarrix1_3.so"
    broken.write_text("not a shared object\n")
    status, out, err = run_eval(paths, ["--library", str(broken)], GOOD)
    assert status == 1 and out == ""
    assert f"tried {broken}: {broken}: " in err  # dlerror's own words follow


def test_library_found_beside_the_program_not_in_the_working_directory(paths, tmp_path):
    """Without --library: the build tree's lib/ through the run path; a file
    of the library's name in the working directory is never loaded."""
    (tmp_path / "libQuarrix1_3.so").write_text("a decoy that must not be loaded\n")
    env = {k: v for k, v in os.environ.items() if k not in ("QUARRIX_LIBRARY_DIR", "LD_LIBRARY_PATH")}
    done = subprocess.run([paths["eval"], "--m", "8", "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2"],
                          input=GOOD, capture_output=True, text=True, cwd=tmp_path, env=env, timeout=60)
    assert done.returncode == 0, done.stderr
    assert done.stdout == "24.626541272352096\n"


def test_help_has_an_example(paths):
    status, out, _ = run_eval(paths, ["--help"], "")
    assert status == 0
    assert "usage: quarrix-eval" in out and "example:" in out


def test_error_report_of_the_same_steps_in_binary128(paths):
    args = ["--library", paths["rout"], "--m", "8", "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2", "--error"]
    status, out, err = run_eval(paths, args, GOOD)
    assert status == 0, err
    lines = out.splitlines()
    assert lines[0] == "24.626541272352096"
    assert lines[1].startswith("binary128: 24.6265412723403977635")
    assert lines[2].startswith("relative difference: 4.75e-13")
    assert lines[3] == "correct digits: 12.3"
