"""Every Python code block of docs/*.md runs as shown: a document's blocks
in order, as one script (a later block may use what an earlier one
defined), with the package and the build's libraries, in a fresh folder."""
import glob
import os
import re
import subprocess
import sys

import pytest

ROOT = os.environ["QUARRIX_SOURCE_DIR"]
DOCUMENTS = sorted(glob.glob(os.path.join(ROOT, "docs", "*.md")))
BLOCK = re.compile(r"^```python\n(.*?)^```", re.S | re.M)


def python_blocks(path):
    with open(path) as document:
        return BLOCK.findall(document.read())


WITH_PYTHON = [path for path in DOCUMENTS if python_blocks(path)]


@pytest.mark.parametrize("path", WITH_PYTHON, ids=[os.path.basename(p) for p in WITH_PYTHON])
def test_the_python_blocks_run_as_shown(path, tmp_path):
    script = tmp_path / "document_blocks"
    script.write_text("\n".join(python_blocks(path)))
    env = {**os.environ, "PYTHONPATH": os.path.join(ROOT, "python"),
           "QUARRIX_LIBRARY_DIR": os.path.dirname(os.environ["QUARRIX1_3_LIBRARY"])}
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, env=env, capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr[-3000:]


def test_the_documents_with_python_are_found():
    assert {os.path.basename(p) for p in WITH_PYTHON} >= {"python.md", "fitting.md"}
