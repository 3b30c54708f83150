"""Shared fixtures: the built libraries and quarrix-eval, named by CTest."""
import os
import subprocess
import sys

import pytest

sys.path.insert(0, os.environ["QUARRIX_PYTHON_DIR"])


@pytest.fixture(scope="session")
def paths():
    return {
        "rout12": os.environ["QUARRIX1_2_LIBRARY"],
        "rout": os.environ["QUARRIX1_3_LIBRARY"],
        "eval": os.environ["QUARRIX_EVAL"],
    }


def run_eval(paths, args, text):
    """quarrix-eval with ARGS on input TEXT: (exit status, stdout, stderr)."""
    done = subprocess.run([paths["eval"], *args], input=text, capture_output=True, text=True, timeout=60)
    return done.returncode, done.stdout, done.stderr
