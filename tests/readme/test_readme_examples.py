"""The README's host-kit examples, run as a user would copy them: the C
program compiled against the headers and linked with the library, the
Python lines with the module, the shell line with quarrix-eval on PATH.
Each must print the documented DLL_ROUT value."""
import os
import re
import subprocess
import sys

import pytest

ROOT = os.environ["QUARRIX_SOURCE_DIR"]
EXPECTED = "24.626541272352096"


def example(section, language):
    """The first LANGUAGE code block under the README heading SECTION."""
    with open(os.path.join(ROOT, "README.md")) as readme:
        text = readme.read()
    start = text.index("\n### " + section)
    block = re.compile(r"```" + language + r"\n(.*?)```", re.S).search(text, start)
    assert block, f"no {language} example under {section}"
    return block.group(1)


@pytest.fixture
def library_dir():
    """The build tree's lib/, which holds both libraries with their
    development links, as a user's installation has them."""
    folder = os.path.dirname(os.environ["QUARRIX1_3_LIBRARY"])
    assert folder == os.path.dirname(os.environ["QUARRIX1_2_LIBRARY"])
    return folder


def run(command, **kwargs):
    done = subprocess.run(command, capture_output=True, text=True, timeout=120, **kwargs)
    assert done.returncode == 0, done.stderr
    return done.stdout


def test_c_example(tmp_path, library_dir):
    source = tmp_path / "app.c"
    source.write_text(example("C and C++", "c"))
    program = tmp_path / "app"
    run(["cc", str(source), "-I", os.path.join(ROOT, "include"), "-L", str(library_dir), "-lQuarrix1_3",
         "-o", str(program)])
    out = run([str(program)], env={**os.environ, "LD_LIBRARY_PATH": str(library_dir)})
    assert out.strip() == EXPECTED


def test_python_example(library_dir):
    env = {**os.environ, "PYTHONPATH": os.path.join(ROOT, "python"), "QUARRIX_LIBRARY_DIR": str(library_dir)}
    out = run([sys.executable, "-c", example("Python", "python")], env=env)
    assert out.split() == ["0.3996421194857192", EXPECTED]


def test_command_line_example(library_dir):
    env = {**os.environ, "PATH": os.path.dirname(os.environ["QUARRIX_EVAL"]) + os.pathsep + os.environ["PATH"],
           "QUARRIX_LIBRARY_DIR": str(library_dir)}
    out = run(["sh", "-c", example("Command line", "sh")], env=env)
    assert out.strip() == EXPECTED


def test_the_mathematics_example_prints_its_documented_lines():
    """The shell line under the accuracy heading, with quarrix-eval on PATH,
    prints the two lines the README shows after it."""
    with open(os.path.join(ROOT, "README.md")) as readme:
        text = readme.read()
    start = text.index("\n## Accuracy, and the mathematics itself")
    block = re.compile(r"```sh\n(.*?)```", re.S).search(text, start)
    command = block.group(1)
    shown = re.compile(r"\n```\n(.*?)```", re.S).search(text, block.end()).group(1)
    env = dict(os.environ, PATH=os.path.dirname(os.environ["QUARRIX_EVAL"]) + os.pathsep + os.environ["PATH"])
    assert run(["sh", "-c", command], env=env) == shown
