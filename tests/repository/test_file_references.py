"""The check that no source or document names a missing project file: the
tree passes it, and a tree that names a file it lacks does not."""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
CHECK = os.path.join(HERE, "check_file_references.py")
ROOT = os.path.join(HERE, "..", "..")


def run_check(root):
    return subprocess.run([sys.executable, CHECK, root], capture_output=True, text=True, timeout=120)


def test_the_tree_names_only_files_it_has():
    done = run_check(ROOT)
    assert done.returncode == 0, done.stdout


def test_a_name_of_a_missing_file_is_reported(tmp_path):
    (tmp_path / "core").mkdir()
    (tmp_path / "core" / "real.hpp").write_text("// see core/real.hpp and gone.hpp\n")
    (tmp_path / "README.md").write_text("The lanes are in `core/lanes_avx2.cpp`; the tables in real.hpp.\n")
    for command in (["init", "-q"], ["add", "-A"]):
        subprocess.run(["git", "-C", str(tmp_path), *command], check=True)
    done = run_check(str(tmp_path))
    assert done.returncode == 1
    assert done.stdout.splitlines()[:-1] == ["README.md:1: core/lanes_avx2.cpp", "core/real.hpp:1: gone.hpp"]
