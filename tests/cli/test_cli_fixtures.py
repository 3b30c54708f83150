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
import shutil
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


def host_path(path):
    """PATH as this test's own process names it (without Wine's Z:)."""
    return path[2:] if ON_WINDOWS and path.startswith("Z:") else path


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
    ("header.csv", [*ROUT, "--error"], R13 + "\nmathematics: 24.626540882013174\n"
     "correct digits: 7.8 (RES against the mathematics)\n"
     "relative error bound of the mathematics: 4.11e-17\n", "", 0),
    ("header.csv", [*ROUT, "--error", "--split"], R13 + "\nmathematics: 24.626540882013172917\n"
     "correct digits: 7.8 (RES against the mathematics)\n"
     "approximation: 7.8 digits (the specified steps, in 100 digits, against the mathematics)\n"
     "rounding: 12.3 digits (RES against the specified steps)\n", "", 0),
    ("header.csv", [*ROUT, "--math"], "24.626540882013174\nrelative error bound: 4.11e-17\ncorrectly rounded: yes\n", "", 0),
    ("header.csv", [*ROUT, "--math", "--hex"], "0x4038a064fbb5da84\nrelative error bound: 4.11e-17\ncorrectly rounded: yes\n", "", 0),
    ("header.csv", [*ROUT, "--split"], "", "--split goes with --error (see --help)", 2),
    ("header.csv", [*ROUT, "--math", "--error"], "", "--math, --error and --reference each print something else: give one of them (see --help)", 2),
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
    ("header.csv", ["--m", "21", "--x", "2"], "", "option --m: 21 is outside -1..20 (see --help)", 2),
    ("header.csv", ["--k2", "4", "--x", "2"], "", "--k2 4 is outside 1..3 (the components given)", 1),
    ("header.csv", ["--k1", "0", "--x", "2"], "", "option --k1: 0 is outside 1..101 (see --help)", 2),
    ("header.csv", ["--k2", "102", "--x", "2"], "", "option --k2: 102 is outside 1..101 (see --help)", 2),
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
    ("batch_rout12.csv", ["--batch", "--routine", "rout12", "--math"],
     "line,value,bound,rounded,absolute_bound\n2,0.39964210459880878,6.41e-17,yes,2.57e-17\n"
     "3,0.951045515226841,3.77e-17,yes,3.59e-17\n", "", 0),
    ("batch_unknown_column.csv", ["--batch"], "",
     "line 1, field 2: 'Q' is not a column of DLL_ROUT (X, W, M, K1, K2, A1, B1, C1, ...)", 1),
]


@pytest.mark.parametrize("name,args,out,err,status", CASES, ids=[f"{c[0]}:{' '.join(c[1])}" for c in CASES])
def test_fixture(name, args, out, err, status):
    got_status, got_out, got_err = run(args, file_bytes(name))
    assert (got_status, got_out) == (status, out), got_err
    assert got_err == (f"quarrix-eval: {err}\n" if err else "")


THREE = b"1.0,1.0,1.0\n25.0,1.0,1.0\n0.5,0.8,2.0\n"  # the components of header.csv
TABBED = "A\tB\tC\r\n1\t1\t1\r\n25\t1\t1\r\n0.5\t0.8\t2\r\n"  # Excel's "Unicode Text" layout
HINT = " (a line starting with '#' is a comment only before the first record that holds a number, and only " \
       "when no other field of it is a number)"
ERROR_VALUES = ["#FIELD!", "#BLOCKED!", "#CONNECT!", "#BUSY!", "#PYTHON!", "#UNKNOWN!", "#EXTERNAL!", "#N/A",
                "#SPILL!", "#CALC!", "#NAME?", "#DIV/0!", "Err:502"]


def error_value_in(value, field):
    """The three components with VALUE in FIELD (0..2) of the second."""
    cells = ["25.0", "1.0", "1.0"]
    cells[field] = value
    return b"1.0,1.0,1.0\n" + ",".join(cells).encode() + b"\n0.5,0.8,2.0\n"


# (input bytes, arguments, expected stdout, expected stderr, exit status):
# inputs as spreadsheets and people write them, made here rather than kept
# as files (encodings, every position of a field)
INLINE = [
    # other spellings of the same numbers: the same bits
    (b"1,0;1,0;1,0\n25,0;1,0;1,0\n0,5;0,8;2,0\n", ["--decimal-comma", *ROUT12], R12 + "\n", "", 0),
    (b"1,0\t1,0\t1,0\n25\t1\t1\n0,5\t0,8\t2\n", ["--decimal-comma", *ROUT12], R12 + "\n", "", 0),
    (b"A;B;C\n1;1;1\n25;1;1\n0,5;0,8;2\n", ["--decimal-comma", "--routine", "rout12", "--x", "2,0"], R12 + "\n", "", 0),
    (b"0x1p+0,0x1p+0,0X1P0\n0x1.9p+4,1,1\n0x1p-1,0x1.999999999999ap-1,+0x2p0\n",
     ["--routine", "rout12", "--x", "0x1p1"], R12 + "\n", "", 0),
    (b"1,1,1\n25,1,1\n-0x1p-1,0x1.8p+1,2\n", ["--routine", "rout12", "--x", "-0x1.0p+1", "--hex"],
     "0x7ff8000000000000\n", "", 0),
    ("\ufeff" + TABBED, ROUT12, R12 + "\n", "", 0),  # UTF-16 LE with its mark (encoded below)
    (TABBED.encode("utf-16-be").join([b"\xfe\xff", b""]), ROUT12, R12 + "\n", "", 0),
    (b"# preamble\nA,B,C\n# after the names\n" + THREE, ROUT12, R12 + "\n", "", 0),
    # comments only where they cannot be data: nothing dropped
    (b"1,1,1\n#FIELD!,1,1\n25,1,1\n", ROUT12, "",
     "line 2, field 1 (A): '#FIELD!' is a spreadsheet error value, not a number", 1),
    (b"#FIELD!,1,1\n25,1,1\n", ROUT12, "", "line 1, field 1 (A): '#FIELD!' is a spreadsheet error value, not a number", 1),
    (b"#1,1,1\n25,1,1\n", ROUT12, "", "line 1, field 1 (A): '#1' is not a number" + HINT, 1),
    (b"1,1,1\n# a note\n25,1,1\n", ROUT12, "", "line 2: expected 3 fields A,B,C, found 1" + HINT, 1),
    # what is not text, or not a number, named with the byte escaped
    (b'"1\0",1,1\n', ROUT12, "", "line 1: a NUL byte: this is not a text file", 1),
    (b"1,1,1\n# \0\n", ROUT12, "", "line 2: a NUL byte: this is not a text file", 1),
    (TABBED.encode("utf-16-le"), ROUT12, "", "line 1: a NUL byte: this looks like UTF-16 without a byte-order mark; "
     "save the sheet as UTF-8 CSV (or as UTF-16 with its byte-order mark)", 1),
    (b"\xff\xfe\x00\xd8,\x00", ROUT12, "", "line 1: an unpaired UTF-16 surrogate: this is not a UTF-16 text file", 1),
    (b"1\x01,1,1\n", ROUT12, "", "line 1, field 1 (A): '1\\x01' is not a number", 1),
    (b"1;1;1\n25;1;1\n0,5;0,8;2\n", ROUT12, "",
     "line 3, field 1 (A): '0,5' is not a number (the decimal point is '.'; --decimal-comma reads ',')", 1),
    (b"1;1;1\n0.5;1;1\n", ["--decimal-comma", *ROUT12], "",
     "line 2, field 1 (A): '0.5' is not a number (with --decimal-comma the decimal separator is ',')", 1),
    (b"0x,1,1\n", ROUT12, "", "line 1, field 1 (A): '0x' is not a number", 1),
    (b"0x-1p0,1,1\n", ROUT12, "", "line 1, field 1 (A): '0x-1p0' is not a number", 1),
    (b"--1,1,1\n", ROUT12, "", "line 1, field 1 (A): '--1' is not a number", 1),
    (b"0x1p99999,1,1\n", ROUT12, "", "line 1, field 1 (A): '0x1p99999' is beyond the range of binary64", 1),
    # messages name what the user did, and what they did not
    (b"1,1,1\n", ["--x", "2"], "", "K2 2 (the default: no --k2) is outside 1..1 (the components given)", 1),
    (b"X,A1,B1,C1\n2,1,1,1\n", ["--batch"], "line,RES\n2,\n",
     "line 2: K2 2 (the default: no K2 column, no --k2) is outside 1..1 (the components given)\n"
     "quarrix-eval: 1 of 1 records not evaluated", 1),
    # repeated and contradicting options: usage errors
    (THREE, [*ROUT12, "--x", "3"], "", "option --x is given twice (see --help)", 2),
    (THREE, [*ROUT12, "--hex", "--hex"], "", "option --hex is given twice (see --help)", 2),
    (THREE, [*ROUT12, "--header", "--no-header"], "", "--header and --no-header contradict each other (see --help)", 2),
    (THREE, [*ROUT12, "--decimal-comma", "--delimiter", ","], "", "--delimiter ',' does not go with --decimal-comma "
     "(',' is then the decimal separator; fields are separated by ';' or a tab) (see --help)", 2),
    # options read numbers as fields do: no nan or infinity without --allow-nonfinite
    *[(THREE, [*routine, option, text], "", f"option {option}: '{text}' is not a finite number "
       "(--allow-nonfinite takes it) (see --help)", 2)
      for routine, option in ((["--routine", "rout12"], "--x"), (["--m", "8", "--k1", "1", "--k2", "3", "--x", "2"], "--w"))
      for text in ("inf", "infinity", "-inf", "nan")],
    (THREE, ["--routine", "rout12", "--allow-nonfinite", "--x", "nan"], "nan\n", "", 0),
    (THREE, ["--routine", "rout12", "--x", "0,5"], "",
     "option --x: '0,5' is not a number (the decimal point is '.'; --decimal-comma reads ',') (see --help)", 2),
    (b"X,A1,B1,C1\n2,1,1,1\n", ["--batch", "--routine", "rout12", "--x", "3"], "",
     "the column X (line 1, field 1) and the option --x both give X; give one of them (see --help)", 2),
    (b"X,W,M,K1,K2,A1,B1,C1\n2,1,0,1,1,1,1,1\n", ["--batch", "--k2", "1"], "",
     "the column K2 (line 1, field 5) and the option --k2 both give K2; give one of them (see --help)", 2),
]
# Error values as spreadsheets write them in other languages (German,
# Spanish, Russian, Swedish, Portuguese, Italian): on the first line, before
# any number, they are records too, refused by line and field, never read
# as a comment and dropped.
LOCALIZED_ERROR_VALUES = ["#NV", "#N/B", "#N/D", "#¡VALOR!", "#ЗНАЧ!", "#Н/Д", "#VÄRDEFEL!", "#NÚM!", "#WERT!",
                          "#VALEUR!", "#NOMBRE?", "#NENÍ_K_DISPOZICI", "#HODNOTA!"]
for value in LOCALIZED_ERROR_VALUES + ERROR_VALUES:
    INLINE.append(((f"{value},{value},{value}\n1,1,1\n25,1,1\n").encode(), ROUT12, "",
                   f"line 1, field 1 (A): '{value}' is a spreadsheet error value, not a number", 1))
# Characters a terminal shows as nothing or a space are named in messages.
for raw, shown in ((b"\xef\xbb\xbf", "\\uFEFF"), (b"\xc2\xa0", "\\u00A0"), (b"\xe2\x80\xaf", "\\u202F")):
    INLINE.append((b"1,1,1\n" + raw + b"1,1,1\n", ROUT12, "",
                   f"line 2, field 1 (A): '{shown}1' is not a number", 1))
# A mathematics that is exactly 0: the value 0 with its absolute bound, the one bound there is.
INLINE.append((b"1,1,1\n0.5,2,3\n", ["--math", "--m", "1", "--k1", "1", "--k2", "1", "--w", "1", "--x", "8"],
               "0\nabsolute error bound: 9.44e-62 (the value is 0 within it; no relative bound exists)\n"
               "correctly rounded: not proven\n", "", 0))
# Czech #N/A as a Czech sheet separates it, whatever its length.
INLINE.append(("#NENÍ_K_DISPOZICI;#NENÍ_K_DISPOZICI;#NENÍ_K_DISPOZICI\n1;1;1\n25;1;1\n".encode(), ROUT12, "",
               "line 1, field 1 (A): '#NENÍ_K_DISPOZICI' is a spreadsheet error value, not a number", 1))
# A comment stays one: '#', then words or lower-case letters.
INLINE.append((b"#note\n# a comment\n1,1,1\n", ROUT12, "0.76310976373530537\n", "", 0))
for value in ERROR_VALUES:
    for field in range(3):
        INLINE.append((error_value_in(value, field), ROUT12, "", f"line 2, field {field + 1} ({'ABC'[field]}): "
                       f"'{value}' is a spreadsheet error value, not a number", 1))


def inline_bytes(data):
    return data.encode("utf-16-le") if isinstance(data, str) else data


@pytest.mark.parametrize("data,args,out,err,status", INLINE, ids=[f"{i}:{' '.join(c[1])}" for i, c in enumerate(INLINE)])
def test_inline_input(data, args, out, err, status):
    got_status, got_out, got_err = run(args, inline_bytes(data))
    assert (got_status, got_out) == (status, out), got_err
    assert got_err == (f"quarrix-eval: {err}\n" if err else "")


def batch_with_error_values():
    """A batch sheet with one error value in each column of its own row,
    between good rows: every bad row named by line and field, none
    dropped, the good ones evaluated."""
    header = "X,W,M,K1,K2,A1,B1,C1,A2,B2,C2"
    good = "2,1.5,8,1,2,1.0,1.0,1.0,25.0,1.0,1.0"
    lines, expected_rows, expected_err = [header, good], ["line,RES", None], []
    for index, value in enumerate(ERROR_VALUES):
        column = index % 11
        cells = good.split(",")
        cells[column] = value
        lines.append(",".join(cells))
        lines.append(good)
        bad_line, name = len(lines) - 1, header.split(",")[column]
        expected_rows.append(f"{bad_line},")
        expected_rows.append(None)
        kind = "an integer" if name in ("M", "K1", "K2") else "a number"
        reason = (f"'{value}' is not an integer" if kind == "an integer"
                  else f"'{value}' is a spreadsheet error value, not a number")
        expected_err.append(f"line {bad_line}, field {column + 1} ({name}): {reason}")
    return ("\n".join(lines) + "\n").encode(), expected_rows, expected_err


def test_error_values_in_a_batch_are_named_never_dropped():
    data, expected_rows, expected_err = batch_with_error_values()
    status, out, err = run(["--batch"], data)
    rows = out.splitlines()
    assert status == 1 and len(rows) == len(expected_rows)
    good = rows[1]
    assert good.startswith("2,") and good != "2,"
    for got, want in zip(rows, expected_rows):
        assert got == want or (want is None and got.split(",")[1] == good.split(",")[1])
    assert err.splitlines() == [f"quarrix-eval: {e}" for e in expected_err] + [
        f"quarrix-eval: {len(expected_err)} of {len(expected_rows) - 1} records not evaluated"]


def test_library_is_a_path_and_files_are_named_as_given(tmp_path):
    """--library with a bare name is the file in the working directory (as
    FILE is), never the loader's search; a missing one and a folder are
    named; so is a folder given as FILE."""
    name = os.path.basename(LIB12)
    def run_in(folder, args):
        done = subprocess.run([*RUNNER, EVAL, *args], input=THREE, capture_output=True, timeout=120, cwd=folder)
        return done.returncode, done.stdout.decode().replace("\r\n", "\n"), \
            without_launch_retries(done.stderr.decode().replace("\r\n", "\n"))
    assert run_in(tmp_path, ["--library", name, *ROUT12]) == \
        (1, "", f"quarrix-eval: cannot load the library {name}: no such file\n")
    assert run_in(os.path.dirname(host_path(LIB12)), ["--library", name, *ROUT12]) == (0, R12 + "\n", "")
    assert run_in(tmp_path, ["--library", ".", *ROUT12]) == (1, "", "quarrix-eval: cannot load the library .: is a directory\n")
    assert run_in(tmp_path, ["--library", LIB12, *ROUT12, "."]) == (1, "", "quarrix-eval: cannot read .: is a directory\n")


def test_a_relative_library_path_is_the_file_named_not_the_kits(tmp_path):
    """--library x.dll, ./x.dll, .\\x.dll (Windows) and sub/x.dll name files
    from the working directory, even where the kit keeps a library of that
    name beside the program: here a copy of Quarrix1_2 under Quarrix1_3's
    name, which exports no DLL_ROUT, so loading it is told apart."""
    name = os.path.basename(LIB13)
    (tmp_path / "sub").mkdir()
    for folder in (tmp_path, tmp_path / "sub"):
        shutil.copyfile(host_path(LIB12), folder / name)
    given = [name, "./" + name, "sub/" + name] + ([".\\" + name, "sub\\" + name] if ON_WINDOWS else [])
    for library in given:
        done = subprocess.run([*RUNNER, EVAL, "--library", library, "--m", "2", "--x", "1"], input=THREE,
                              capture_output=True, timeout=120, cwd=tmp_path)
        err = without_launch_retries(done.stderr.decode().replace("\r\n", "\n"))
        assert (done.returncode, err) == (1, "quarrix-eval: the library exports no DLL_ROUT\n"), library


def test_file_names_outside_the_ansi_code_page(tmp_path):
    """A file and a library folder named in Chinese: opened on Linux and,
    through the wide-character API, on Windows."""
    folder = tmp_path / "库"
    folder.mkdir()
    data = folder / "数据.csv"
    data.write_bytes(THREE)
    library = folder / os.path.basename(LIB12)
    library.write_bytes(open(host_path(LIB12), "rb").read())
    prefix = "Z:" if ON_WINDOWS else ""
    assert run([*ROUT12, prefix + str(data)], library=prefix + str(library)) == (0, R12 + "\n", "")
    done = subprocess.run([*RUNNER, EVAL, *ROUT12, prefix + str(data)], capture_output=True, timeout=120,
                          env={**os.environ, "QUARRIX_LIBRARY_DIR": prefix + str(folder)})
    assert (done.returncode, done.stdout.decode().replace("\r\n", "\n")) == (0, R12 + "\n"), done.stderr


def test_file_argument_and_version():
    path = os.path.join(FILES, "crlf.csv")
    if ON_WINDOWS:
        path = "Z:" + path
    assert run([*ROUT12, path]) == (0, R12 + "\n", "")
    status, out, _ = run(["--version"])
    assert status == 0 and out.startswith("quarrix-eval 1.3.0 ")
    # It names the files a run without --library loads: the program's own folder's.
    named = dict(line.split(": ", 1) for line in out.splitlines()[2:])
    for routine, file in (("DLL_ROUT", "Quarrix1_3"), ("DLL_ROUT12", "Quarrix1_2")):
        assert file in named[f"library for {routine}"], out
        assert not named[f"library for {routine}"].startswith("QUARRIX_LIBRARY_DIR"), out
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
    # A batch is read a piece at a time: a pipe of three million records
    # (more than a spreadsheet's rows) is evaluated whole in the same limit.
    counted = subprocess.run(["bash", "-c", f"set -o pipefail; {limit}awk 'BEGIN {{print \"X,A1,B1,C1\"; for (i = 0; i < 3000000; ++i) print \"1,1,1,1\"}}' | "
                              f"'{EVAL}' --library '{LIB12}' --routine rout12 --batch --threads 2 | "
                              "awk 'END {print NR; print $0}'"], capture_output=True, text=True, timeout=300)
    assert counted.returncode == 0, counted.stderr
    single = subprocess.run([EVAL, "--library", LIB12, "--routine", "rout12", "--x", "1"], input="1,1,1\n",
                            capture_output=True, text=True, timeout=60).stdout.strip()
    assert counted.stdout.split("\n")[:2] == ["3000001", "3000001," + single]


@pytest.mark.skipif(ON_WINDOWS, reason="Linux resource limits and pipes through bash")
def test_a_batch_streams_in_bounded_memory_and_a_late_error_is_never_silent(tmp_path):
    """200 MB of records evaluated under a 320 MB address-space limit (the
    text is never held whole); a syntax error near the end of a file stops
    the run before the first row, and in a pipe after the rows before it,
    with status 1 and a message that says so."""
    sheet = tmp_path / "sweep.csv"
    line = "1.25,1,1,1\n"
    rows = (200 << 20) // len(line)
    with open(sheet, "w", newline="") as f:
        f.write("X,A1,B1,C1\n")
        block = line * 100000
        for _ in range(rows // 100000):
            f.write(block)
    rows = rows // 100000 * 100000
    done = subprocess.run(["bash", "-c", "set -o pipefail; ulimit -v 320000; \"$@\" | awk 'END {print NR}'", "limited",
                           EVAL, "--library", LIB12, "--routine", "rout12", "--batch", "--threads", "2", str(sheet)],
                          capture_output=True, text=True, timeout=600)
    assert done.returncode == 0 and done.stdout.strip() == str(rows + 1), done.stderr[-500:]
    bad = tmp_path / "late_error.csv"
    with open(bad, "w", newline="") as f:
        f.write("X,A1,B1,C1\n" + "1.25,1,1,1\n" * 1500000 + '1,"2\n')
    from_file = subprocess.run([EVAL, "--library", LIB12, "--routine", "rout12", "--batch", str(bad)],
                               capture_output=True, text=True, timeout=300)
    assert (from_file.returncode, from_file.stdout) == (1, "")
    assert from_file.stderr == "quarrix-eval: line 1500002: a quoted field is not closed\n"
    with open(bad) as source:
        from_pipe = subprocess.run(["bash", "-c", "cat | \"$@\"", "piped", EVAL, "--library", LIB12, "--routine",
                                    "rout12", "--batch"], stdin=source, capture_output=True, text=True, timeout=300)
    printed = from_pipe.stdout.count("\n") - 1
    assert from_pipe.returncode == 1 and 0 < printed < 1500000
    assert from_pipe.stderr == (f"quarrix-eval: line 1500002: a quoted field is not closed (the input is a pipe, "
                                f"evaluated as it is read: the output holds its first {printed} rows)\n")


def mixed_sheet(path, size):
    """A batch sheet of about SIZE bytes as a spreadsheet writes one whose
    records have different N: one N = 101 row, then N = 1 rows carrying the
    empty cells of the used range; returns the number of records."""
    header = "X," + ",".join(f"A{i},B{i},C{i}" for i in range(1, 102))
    full = "2," + ",".join("1.5,0.8,2" for _ in range(101))
    short = "2,1.5,0.8,2" + "," * 300
    count = (size - len(header) - len(full)) // (len(short) + 1)
    with open(path, "w", newline="") as f:
        f.write("\n".join([header, full] + [short] * count) + "\n")
    return count + 1


def test_a_sheet_near_the_input_limit(tmp_path):
    """60 MiB of records of different N in one sheet: evaluated in full
    (on Linux under a 1 GiB address-space limit, also with --threads 1024;
    under Wine by the 32-bit program too), every record in the output."""
    sheet = tmp_path / "mixed.csv"
    records = mixed_sheet(sheet, 60 << 20)
    sheet_arg = ("Z:" if ON_WINDOWS else "") + str(sheet)
    runs = [[]] if ON_WINDOWS else [[], ["--threads", "1024"]]
    for extra in runs:
        args = [*RUNNER, EVAL, "--library", LIB12, "--routine", "rout12", "--batch", *extra, sheet_arg]
        command = args if ON_WINDOWS else ["bash", "-c", "ulimit -v 1048576; exec \"$@\"", "limited", *args]
        done = subprocess.run(command, capture_output=True, timeout=600)
        assert done.returncode == 0, done.stderr[-2000:]
        rows = done.stdout.decode().replace("\r\n", "\n").splitlines()
        assert len(rows) == records + 1 and rows[0] == "line,RES"
        assert rows[1] != rows[2] and rows[2].split(",")[1] == rows[-1].split(",")[1]
        assert rows[-1].split(",")[0] == str(records + 1)


def test_a_batch_of_many_pieces_gives_the_same_bytes_on_any_thread_count(tmp_path):
    """Some 17 MiB (three pieces of the reader, hundreds of units of rows)
    with bad records scattered through it: the output and the messages,
    in one stream as a terminal would interleave them, are the same bytes
    from one thread, two and seven, from the file and from a pipe."""
    sheet = tmp_path / "pieces.csv"
    rows = ["X,A1,B1,C1,A2,B2,C2"]
    for i in range(700_000):
        if i % 99_991 == 7:
            rows.append(f"{1 + i % 7},1,x,1,,,")
        else:
            rows.append(f"{0.5 + (i % 13) * 0.25},{1 + (i % 97) * 0.03},1,1,2.5,{0.5 + i % 5},1")
    sheet.write_text("\n".join(rows) + "\n")
    assert sheet.stat().st_size > 16 << 20
    sheet_arg = ("Z:" if ON_WINDOWS else "") + str(sheet)
    outputs = set()
    for threads in ("1", "2", "7"):
        for from_pipe in (False, True):
            args = [*RUNNER, EVAL, "--library", LIB12, "--routine", "rout12", "--batch", "--threads", threads]
            with open(sheet, "rb") as source:
                done = subprocess.run(args + ([] if from_pipe else [sheet_arg]), stdin=source if from_pipe else None,
                                      stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=600)
            assert done.returncode == 1, done.stdout[-500:]
            outputs.add(done.stdout.replace(b"\r\n", b"\n"))
    assert len(outputs) == 1
    text = outputs.pop().decode()
    assert text.count("quarrix-eval: line ") == 8 and text.rstrip().endswith("8 of 700000 records not evaluated")
    if not ON_WINDOWS:  # the runner under Wine gathers standard error apart
        lines = text.splitlines()
        first_bad = lines.index(next(line for line in lines if line.startswith("quarrix-eval: line 9")))
        assert lines[first_bad - 1] == "9,"  # the message follows its own row


@pytest.mark.skipif(ON_WINDOWS, reason="Linux resource limits")
def test_too_little_memory_is_a_message_never_an_abort(tmp_path):
    """The same sheet under address-space limits from below the input's
    size up: each run evaluates every record or ends with status 1 and
    its message, on one thread and on many (whether a streamed batch fits
    depends on how many threads the machine grants, so either outcome
    holds).  Read as one evaluation's input, which is held whole, the
    sheet cannot fit below its own size, on any machine."""
    sheet = tmp_path / "mixed.csv"
    mixed_sheet(sheet, 60 << 20)
    for limit_kib in (60000, 80000, 150000, 300000):
        for threads in ("1", "15"):
            done = subprocess.run(["bash", "-c", f"ulimit -v {limit_kib}; exec \"$@\" > /dev/null", "limited", EVAL,
                                   "--library", LIB12, "--routine", "rout12", "--batch", "--threads", threads,
                                   str(sheet)], capture_output=True, text=True, timeout=300)
            assert done.returncode in (0, 1), (limit_kib, threads, done.returncode, done.stderr[-500:])
            if done.returncode == 1:  # one line that says what ran short, no trace of an abort
                lines = done.stderr.splitlines()
                assert len(lines) == 1 and lines[0].startswith("quarrix-eval: "), (limit_kib, threads, lines)
                assert "out of memory" in lines[0] or "cannot load the library" in lines[0], lines
    below_the_input = subprocess.run(["bash", "-c", "ulimit -v 60000; exec \"$@\" > /dev/null", "limited", EVAL,
                                      "--library", LIB12, "--routine", "rout12", "--x", "2", str(sheet)],
                                     capture_output=True, text=True, timeout=300)
    assert (below_the_input.returncode, below_the_input.stderr) == (1, "quarrix-eval: out of memory (one "
                                                                       "evaluation's input is held once as text, a "
                                                                       "batch a piece at a time; more memory may do)\n")


@pytest.mark.skipif(ON_WINDOWS, reason="Linux devices")
def test_a_failed_write_is_an_error():
    done = subprocess.run(["bash", "-c", f"'{EVAL}' --library '{LIB12}' --routine rout12 --x 2 > /dev/full"],
                          input=file_bytes("header.csv"), capture_output=True, timeout=60)
    assert done.returncode == 1
    assert done.stderr.decode().startswith("quarrix-eval: cannot write the output")
    closed = subprocess.run(["bash", "-c", f"'{EVAL}' --library '{LIB12}' --routine rout12 --x 2 >&-"],
                            input=file_bytes("header.csv"), capture_output=True, timeout=60)
    assert closed.returncode == 1


def test_help_and_version_that_cannot_be_written_end_with_status_1(tmp_path):
    """--help and --version write texts of their own: a full device is an
    error there too, with its reason, on Linux and through the exe under
    Wine, whose standard output is then the same device (plain wine, not
    the test launcher, which passes the output on through a file; a launch
    that Wine itself failed is tried again)."""
    import shlex
    for informative in ("--help", "--version"):
        program = shlex.quote(EVAL) + " " + informative
        if ON_WINDOWS:
            err = shlex.quote(str(tmp_path / "err"))
            command = (f"for i in 1 2 3; do wine {program} > /dev/full 2> {err}; s=$?; "
                       f"grep -q 'cannot write the output' {err} && break; done; cat {err} >&2; exit $s")
        else:
            command = program + " > /dev/full"
        done = subprocess.run(["bash", "-c", command], capture_output=True, timeout=120)
        assert done.returncode == 1, (informative, done.stderr)
        assert done.stderr.decode().splitlines()[-1].startswith("quarrix-eval: cannot write the output: "), informative


# Between quarrix-eval's two readings of a batch file (the check pass, then
# an fseek back to the start for the evaluation), this shim shortens the
# file by SHORTEN bytes, as another program writing it would.
CHANGE_BETWEEN_READINGS = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
int fseek(FILE* stream, long offset, int whence) {
    static int done;
    static int (*real)(FILE*, long, int);
    if (!real) real = (int (*)(FILE*, long, int))dlsym(RTLD_NEXT, "fseek");
    if (!done && ftell(stream) > 0) {  /* back to the start after the check pass read the file */
        done = 1;
        struct stat s;
        if (stat(getenv("SHEET"), &s) != 0 || truncate(getenv("SHEET"), s.st_size - atoi(getenv("SHORTEN"))) != 0)
            abort();
    }
    return real(stream, offset, whence);
}
"""


@pytest.mark.skipif(ON_WINDOWS, reason="an LD_PRELOAD shim")
def test_a_file_changed_between_the_two_readings_stops_the_run(tmp_path):
    """The last record's C3 = 1.349 would read as 1.3 once the file is 3
    bytes shorter: the second reading's bytes are compared with the
    first's (their count and a hash, after every piece), so the run stops
    with status 1 before it evaluates what changed.  Unchanged, the same
    shim lets the run pass."""
    shim = tmp_path / "change.so"
    source = tmp_path / "change.c"
    source.write_text(CHANGE_BETWEEN_READINGS)
    subprocess.run(["cc", "-shared", "-fPIC", "-o", str(shim), str(source), "-ldl"], check=True)
    sheet = tmp_path / "sheet.csv"
    rows = ["X,A1,B1,C1,A2,B2,C2,A3,B3,C3"] + [f"2,1,1,1,25,1,1,0.5,0.8,{1 + i / 1000}" for i in range(300)]
    sheet.write_text("\n".join(rows[:-1] + ["2,1,1,1,25,1,1,0.5,0.8,1.349"]) + "\n")
    for shorten, status in (("3", 1), ("0", 0)):
        done = subprocess.run([EVAL, "--library", LIB12, "--routine", "rout12", "--batch", "--threads", "2",
                               str(sheet)], capture_output=True, text=True, timeout=60,
                              env={**os.environ, "LD_PRELOAD": str(shim), "SHEET": str(sheet), "SHORTEN": shorten})
        assert done.returncode == status, (shorten, done.stderr)
        if status == 1:
            assert done.stderr == ("quarrix-eval: the input changed while it was read (its bytes differ from the "
                                   "first reading's from piece 1 on; the output holds the first 0 rows)\n")
            assert done.stdout == "line,RES\n" or done.stdout == ""
        else:
            assert len(done.stdout.splitlines()) == 301


@pytest.mark.skipif(ON_WINDOWS, reason="POSIX signals")
@pytest.mark.parametrize("signal_number", [2, 15])
def test_a_signal_leaves_whole_lines_and_its_status(tmp_path, signal_number):
    """SIGINT or SIGTERM in the middle of a batch: the output file holds
    whole lines only (the rows evaluated before the first that was not, in
    order), and the run ends with the signal's status."""
    import signal
    import time
    sheet = tmp_path / "slow.csv"
    with open(sheet, "w") as f:
        f.write("X,W,M,K1,K2,A1,B1,C1,A2,B2,C2\n")
        for i in range(200000):
            f.write(f"{1 + i % 7 / 10},1.5,20,1,2,0.7,1.3,0.4,1.5,0.8,2\n")
    out = tmp_path / "out.csv"
    with open(out, "w") as target:
        run = subprocess.Popen([EVAL, "--library", LIB13, "--batch", "--threads", "1", str(sheet)], stdout=target,
                               stderr=subprocess.PIPE)
        deadline = time.monotonic() + 120
        while os.path.getsize(out) == 0 and time.monotonic() < deadline and run.poll() is None:
            time.sleep(0.05)
        time.sleep(0.3)  # into the next chunk
        run.send_signal(signal_number)
        _, err = run.communicate(timeout=120)
    assert run.returncode == -signal_number, err
    text = out.read_text()
    lines = text.split("\n")
    assert lines[-1] == "" and lines[0] == "line,RES", lines[:2]
    for number, line in enumerate(lines[1:-1], start=2):
        row, value = line.split(",")
        assert int(row) == number and float(value) > 0, line
    assert 2 < len(lines) < 200002


@pytest.mark.parametrize("text,message", [
    (b"# a comment\n\n" * (6 << 20), "no record in the first 64 MiB of the input: only blank lines and comments"),
    (b";;;\n" * (20 << 20) + b"X,A1,B1,C1\n2,1,1,1\n",
     "no record in the first 64 MiB of the input: only blank lines and comments"),
    (b'X,A1,B1,C1\n2,"1,1,1\n' + b"2,1,1,1\n" * (12 << 20),
     "line 2: a quoted field opened on this line is not closed within 64 MiB"),
], ids=["only comments", "only empty rows", "an unclosed quote"])
@pytest.mark.skipif(ON_WINDOWS, reason="the same reader; 100 MB through Wine's pipes adds minutes, not cases")
def test_a_batch_that_runs_past_the_limit_says_why(tmp_path, text, message):
    """More than 64 MiB without a whole record: the message says what the
    input holds, from a pipe and from a file."""
    sheet = tmp_path / "long.csv"
    sheet.write_bytes(text)
    for source in ("pipe", "file"):
        args = [*RUNNER, EVAL, "--library", LIB12, "--routine", "rout12", "--batch", "--threads", "2"]
        done = subprocess.run(args + ([str(sheet)] if source == "file" else []),
                              input=text if source == "pipe" else None, capture_output=True, timeout=300)
        assert done.returncode == 1, (source, done.stderr[-300:])
        assert done.stderr.decode().splitlines()[-1].startswith("quarrix-eval: " + message), (source, done.stderr)


@pytest.mark.skipif(ON_WINDOWS, reason="a POSIX terminal")
def test_a_message_during_the_progress_line_starts_a_line_of_its_own():
    """On a terminal the progress line is redrawn in place (from the first
    second on); a record's message that comes while it stands clears it
    first, so that the message is never glued to it.  The records come
    through a pipe after more than a second, so the line is drawn at the
    first of them on any machine."""
    import pty
    import time
    master, slave = pty.openpty()
    run = subprocess.Popen([EVAL, "--library", LIB12, "--routine", "rout12", "--batch", "--threads", "1"],
                           stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=slave)
    os.close(slave)
    run.stdin.write(b"X,A1,B1,C1\n")
    run.stdin.flush()
    time.sleep(1.5)
    run.stdin.write(b"2,1,1,1\n" * 10 + b"2,1,x,1\n")
    run.stdin.close()
    seen = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the terminal closed with the program
            break
        if not chunk:
            break
        seen += chunk
    run.wait(timeout=120)
    os.close(master)
    assert run.returncode == 1
    assert b"\rquarrix-eval: " in seen and b" rows, " in seen, seen[:200]  # the progress line was drawn
    before, _, after = seen.partition(b"quarrix-eval: line 12")
    assert after, seen[-400:]
    assert before.endswith(b"\r" + b" " * 100 + b"\r"), before[-120:]


def test_a_library_file_in_the_working_directory_is_never_loaded(tmp_path):
    """Without --library, from a folder that holds a file of the library's
    name (on Linux also with an empty LD_LIBRARY_PATH entry, which the
    loader reads as the working directory): the library beside the program
    is loaded, on Linux and by the exe under Wine."""
    (tmp_path / ("Quarrix1_3.dll" if ON_WINDOWS else "libQuarrix1_3.so")).write_text("a decoy\n")
    env = {k: v for k, v in os.environ.items() if k != "QUARRIX_LIBRARY_DIR"}
    if not ON_WINDOWS:
        env["LD_LIBRARY_PATH"] = "/usr/local/lib:"
    done = subprocess.run([*RUNNER, EVAL, *ROUT], input=THREE, capture_output=True, cwd=tmp_path, env=env,
                          timeout=120)
    assert (done.returncode, done.stdout.decode().strip()) == (0, R13), done.stderr
