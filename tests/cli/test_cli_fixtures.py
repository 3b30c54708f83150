"""quarrix-eval on the fixture files of tests/cli/files, as a user with
spreadsheet exports runs it: each case with its expected output, message
and exit status.  The same table runs on Linux and, with
QUARRIX_EVAL_RUNNER naming tests/windows/wine_run.sh, on Windows builds
under Wine.

Environment: QUARRIX_EVAL (the program), QUARRIX_EVAL_RUNNER (a command to
run it with, or empty), QUARRIX1_2_LIBRARY and QUARRIX1_3_LIBRARY (paths as
the program sees them)."""
import os
import random
import struct
import subprocess
import warnings

import pytest

FILES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "files")
RUNNER = os.environ.get("QUARRIX_EVAL_RUNNER", "").split()
EVAL = os.environ["QUARRIX_EVAL"]
LIB12 = os.environ["QUARRIX1_2_LIBRARY"]
LIB13 = os.environ["QUARRIX1_3_LIBRARY"]
ON_WINDOWS = bool(RUNNER)

R12 = "0.3996421194857192"  # DLL_ROUT12 of the three components at X = 2
R13 = "24.626541272352096"  # DLL_ROUT, M = 8, K1 = 1, K2 = 3, W = 1.5, X = 2
ROUT12 = ["--routine", "rout12", "--x", "2"]
ROUT = ["--m", "8", "--k1", "1", "--k2", "3", "--w", "1.5", "--x", "2"]


def run(args, data=b"", library=None):
    """(exit status, stdout, stderr) of the program with ARGS and DATA on
    standard input, the library named explicitly."""
    if library is None:
        library = LIB12 if any("rout12" in arg for arg in args) else LIB13
    done = subprocess.run([*RUNNER, EVAL, "--library", library, *args], input=data, capture_output=True,
                          timeout=120)
    out = done.stdout.decode().replace("\r\n", "\n")
    err = done.stderr.decode().replace("\r\n", "\n")
    return done.returncode, out, without_launch_retries(err)


def without_launch_retries(err):
    """ERR without the lines in which wine_run.sh names a launch that Wine
    failed and it retried; each such retry becomes a warning in the
    summary, so that none goes unseen."""
    kept = []
    for line in err.splitlines(keepends=True):
        if line.startswith("wine_run.sh: "):
            warnings.warn(line.strip())
        else:
            kept.append(line)
    return "".join(kept)


def file_bytes(name):
    with open(os.path.join(FILES, name), "rb") as f:
        return f.read()


# (file on standard input, arguments, expected stdout, expected stderr, exit status)
CASES = [
    # read as a spreadsheet writes them: same result as the plain file
    ("header.csv", ROUT, R13 + "\n", "", 0),
    ("header.csv", ROUT12, R12 + "\n", "", 0),
    ("quoted_first_row.csv", ROUT12, R12 + "\n", "", 0),
    ("ctrl_z_at_end.csv", ROUT12, R12 + "\n", "", 0),
    ("bom_without_header.csv", ROUT12, R12 + "\n", "", 0),
    ("bom_with_header.csv", ROUT12, R12 + "\n", "", 0),
    ("semicolon.csv", ROUT12, R12 + "\n", "", 0),
    ("semicolon.csv", ROUT12 + ["--delimiter", ";"], R12 + "\n", "", 0),
    ("tab.tsv", ROUT12, R12 + "\n", "", 0),
    ("tab.tsv", ROUT12 + ["--delimiter=tab"], R12 + "\n", "", 0),
    ("quoted_fields.csv", ROUT12, R12 + "\n", "", 0),
    ("trailing_empty_rows.csv", ROUT12, R12 + "\n", "", 0),
    ("cr_only.csv", ROUT12, R12 + "\n", "", 0),
    ("crlf.csv", ROUT12, R12 + "\n", "", 0),
    ("comments.csv", ROUT12, R12 + "\n", "", 0),
    ("header.csv", ["--routine=rout12", "--x=2", "--hex"], "0x3fd993bc8a52e601\n", "", 0),
    ("header.csv", ["--header", *ROUT12], R12 + "\n", "", 0),
    ("nan.csv", ["--allow-nonfinite", *ROUT12], "nan\n", "", 0),
    ("header.csv", [*ROUT, "--error"], R13 + "\nmathematics: 24.626540882013172917\n"
     "correct digits: 7.8 (RES against the mathematics)\n"
     "approximation: 7.8 digits (the specified steps, in 100 digits, against the mathematics)\n"
     "rounding: 12.3 digits (RES against the specified steps)\n", "", 0),
    ("header.csv", [*ROUT, "--reference"], "24.626540882013174\n", "", 0),
    ("header.csv", ["--m", "-1", "--k1", "0", "--k2", "99", "--x", "2"], "0\n", "", 0),
    # never a silent wrong answer: what does not parse is named
    ("mistyped_first_row.csv", ROUT12, "", "line 1, field 1 (A): 'l.0' is not a number", 1),
    ("ctrl_z_inside.csv", ROUT12, "", "line 2: expected 3 fields A,B,C, found 1", 1),
    ("other_header.csv", ROUT12, "", "line 1, field 1 (A): 'alpha' is not a number", 1),
    ("other_header.csv", ["--header", *ROUT12], R12 + "\n", "", 0),
    ("header.csv", ["--no-header", *ROUT12], "", "line 1, field 1 (A): 'A' is not a number", 1),
    ("na.csv", ROUT12, "", "line 2, field 1 (A): '#N/A' is a spreadsheet error value, not a number", 1),
    ("div0.csv", ROUT12, "", "line 2, field 2 (B): '#DIV/0!' is a spreadsheet error value, not a number", 1),
    ("comment_after_data.csv", ROUT12, "", "line 1, field 3 (C): '1.0 # the first' is not a number", 1),
    ("huge.csv", ROUT12, "", "line 1, field 1 (A): '1e400' is beyond the range of binary64", 1),
    ("tiny.csv", ROUT12, "", "line 1, field 1 (A): '1e-400' is beyond the range of binary64", 1),
    ("nan.csv", ROUT12, "", "line 1, field 1 (A): 'nan' is not a finite number (--allow-nonfinite takes it)", 1),
    ("unclosed_quote.csv", ROUT12, "", "line 1: a quoted field is not closed", 1),
    ("text_after_quote.csv", ROUT12, "", "line 1: text after the closing quote of field 1", 1),
    ("two_fields.csv", ROUT12, "", "line 1: expected 3 fields A,B,C, found 2", 1),
    ("four_fields.csv", ROUT12, "", "line 1: expected 3 fields A,B,C, found 4", 1),
    ("empty_field.csv", ROUT12, "", "line 1, field 2 (B): an empty field is not a number", 1),
    ("decimal_comma.csv", ROUT12, "", "line 1, field 1 (A): '1,0' is not a number (the decimal point is '.'; --decimal-comma reads ',')", 1),
    ("decimal_comma.csv", ROUT12 + ["--delimiter", ","], "", "line 1: expected 3 fields A,B,C, found 4", 1),
    ("header_only.csv", ROUT12, "", "no components in the input", 1),
    ("many.csv", ROUT12, "", "line 102: too many components (at most 101)", 1),
    ("header.csv", ["--m", "21", "--x", "2"], "", "--m 21 is outside -1..20", 1),
    ("header.csv", ["--k2", "4", "--x", "2"], "", "--k2 4 is outside 1..3 (the components given)", 1),
    # usage errors: status 2
    ("header.csv", ["--routine", "rout12"], "", "--x is required: the common scalar X has no default (see --help)", 2),
    ("header.csv", ["--routine", "rout12", "--m", "99", "--k1", "7", "--x", "1"], "",
     "option --m applies to DLL_ROUT only, not to --routine rout12 (see --help)", 2),
    ("header.csv", ["--x", "abc"], "", "option --x: 'abc' is not a number (see --help)", 2),
    ("header.csv", ["--m", "1.5", "--x", "1"], "", "option --m: '1.5' is not an integer (see --help)", 2),
    ("header.csv", ["--x"], "", "option --x needs a value (see --help)", 2),
    ("header.csv", ["--frobnicate"], "", "unknown option --frobnicate (see --help)", 2),
    ("header.csv", ["--delimiter", "|", "--x", "1"], "", "option --delimiter: '|' is none of ',' ';' 'tab' (see --help)", 2),
    ("header.csv", ["--batch", "--no-header"], "",
     "--batch needs the first record to name the columns; --no-header does not go with it (see --help)", 2),
    # batch: one evaluation per record, bad records named, the others evaluated
    ("batch.csv", ["--batch"], f"line,RES\n2,{R13}\n3,-274.48828183169417\n4,\n5,\n6,\n",
     "line 4, field 10 (B2): 'x' is not a number\nquarrix-eval: line 5: M 21 is outside -1..20\n"
     "quarrix-eval: line 6, field 9 (A2): empty, but component 2 has other values\n"
     "quarrix-eval: 3 of 5 records not evaluated", 1),
    ("batch_rout12.csv", ["--batch", "--routine", "rout12"], f"line,RES\n2,{R12}\n3,0.95104554173876565\n", "", 0),
    ("batch_rout12.csv", ["--batch", "--routine", "rout12", "--threads", "1", "--hex"],
     "line,RES\n2,0x3fd993bc8a52e601\n3,0x3fee6ef70f58c989\n", "", 0),
    ("batch_unknown_column.csv", ["--batch"], "",
     "line 1, field 2: 'Q' is not a column of DLL_ROUT (X, W, M, K1, K2, A1, B1, C1, ...)", 1),
]


@pytest.mark.parametrize("name,args,out,err,status", CASES, ids=[f"{c[0]}:{' '.join(c[1])}" for c in CASES])
def test_fixture(name, args, out, err, status):
    got_status, got_out, got_err = run(args, file_bytes(name))
    assert (got_status, got_out) == (status, out), got_err
    assert got_err == (f"quarrix-eval: {err}\n" if err else "")


def test_file_argument_and_version():
    path = os.path.join(FILES, "crlf.csv")
    if ON_WINDOWS:
        path = "Z:" + path
    assert run([*ROUT12, path]) == (0, R12 + "\n", "")
    status, out, _ = run(["--version"])
    assert status == 0 and out.startswith("quarrix-eval 1.3.0 ")
    status, out, _ = run(["--help"])
    assert status == 0 and "exit status: 0 success, 1 bad data" in out


def random_rows(count, seed):
    rng = random.Random(seed)
    rows = []
    for _ in range(count):
        n = rng.randint(2, 6)
        comps = [(rng.uniform(0.1, 30.0), rng.uniform(0.3, 2.0), rng.uniform(0.1, 3.0)) for _ in range(n)]
        rows.append((rng.uniform(0.3, 3.0), rng.uniform(-2.0, 2.0), rng.randint(0, 6), 1, rng.randint(1, n), comps))
    return rows


def batch_text(rows):
    header = "X,W,M,K1,K2," + ",".join(f"A{i},B{i},C{i}" for i in range(1, 7))
    lines = [header]
    for x, w, m, k1, k2, comps in rows:
        cells = [repr(x), repr(w), str(m), str(k1), str(k2)]
        for i in range(6):
            cells += [repr(v) for v in comps[i]] if i < len(comps) else ["", "", ""]
        lines.append(",".join(cells))
    return ("\n".join(lines) + "\n").encode()


def test_batch_equals_single_evaluations_bit_for_bit():
    """Linux: a few thousand records against single evaluations of the same
    calls; under Wine fewer, each single one a process of its own."""
    rows = random_rows(40 if ON_WINDOWS else 3000, 20261223)
    status, out, err = run(["--batch", "--hex"], batch_text(rows))
    assert status == 0, err
    batch = [line.split(",")[1] for line in out.splitlines()[1:]]
    assert len(batch) == len(rows)
    singles = rows if ON_WINDOWS else rows[:40]
    for index, (x, w, m, k1, k2, comps) in enumerate(singles):
        text = "".join(f"{a!r},{b!r},{c!r}\n" for a, b, c in comps).encode()
        args = ["--x", repr(x), "--w", repr(w), "--m", str(m), "--k1", str(k1), "--k2", str(k2), "--hex"]
        assert run(args, text) == (0, batch[index] + "\n", ""), index
    if not ON_WINDOWS:
        import sys
        sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])
        import quarrix
        library = quarrix.load(LIB13)
        for index, (x, w, m, k1, k2, comps) in enumerate(rows):
            value = quarrix.dll_rout(comps, w, x, m, k1, k2, library=library)
            assert batch[index] == f"0x{struct.unpack('<Q', struct.pack('<d', value))[0]:016x}", index


@pytest.mark.skipif(ON_WINDOWS, reason="Linux resource limits and devices; the Windows legs run the table above")
def test_no_input_exceeds_a_fixed_memory_limit():
    """Under a 1 GiB address-space limit: endless zeros, an endless line,
    endless short records, more records than a spreadsheet has rows; each
    ends with its message, none with a crash."""
    limit = "ulimit -v 1048576; "
    cases = [
        ("cat /dev/zero", "the input is larger than 64 MiB"),
        ("yes 1.0 | tr -d '\\n'", "the input is larger than 64 MiB"),
        ("yes 1.0,1.0,1.0", "the input is larger than 64 MiB"),
        ("head -c 100000 /dev/zero | tr '\\0' 1", "line 1: the line is longer than 65536 bytes"),
        ("(printf '1,1,1\\n'; head -c 1000 /dev/zero)", "line 2: a NUL byte: this is not a text file"),
    ]
    for source, message in cases:
        done = subprocess.run(["bash", "-c", f"{limit}{source} | '{EVAL}' --library '{LIB12}' --routine rout12 --x 1"],
                              capture_output=True, text=True, timeout=120)
        assert (done.returncode, done.stdout) == (1, ""), (source, done.stderr)
        assert done.stderr == f"quarrix-eval: {message}\n", source
    batch = subprocess.run(["bash", "-c", f"{limit}(echo X,A1,B1,C1; yes 1,1,1,1) | '{EVAL}' --library '{LIB12}' "
                            "--routine rout12 --batch"], capture_output=True, text=True, timeout=300)
    assert batch.returncode == 1 and batch.stderr == "quarrix-eval: the input is larger than 64 MiB\n"
    rows = subprocess.run(["bash", "-c", f"{limit}(echo X,A1,B1,C1; yes 1,1,1,1 | head -n 1100000) | '{EVAL}' "
                           f"--library '{LIB12}' --routine rout12 --batch"], capture_output=True, text=True, timeout=300)
    assert rows.returncode == 1 and rows.stderr == "quarrix-eval: line 1048577: more than 1048576 records\n"


@pytest.mark.skipif(ON_WINDOWS, reason="Linux devices")
def test_a_failed_write_is_an_error():
    done = subprocess.run(["bash", "-c", f"'{EVAL}' --library '{LIB12}' --routine rout12 --x 2 > /dev/full"],
                          input=file_bytes("header.csv"), capture_output=True, timeout=60)
    assert done.returncode == 1
    assert done.stderr.decode().startswith("quarrix-eval: cannot write the output")
    closed = subprocess.run(["bash", "-c", f"'{EVAL}' --library '{LIB12}' --routine rout12 --x 2 >&-"],
                            input=file_bytes("header.csv"), capture_output=True, timeout=60)
    assert closed.returncode == 1
