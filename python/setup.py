"""Builds the quarrix wheel with the two shared libraries of the platform it
is built on inside the package (quarrix/libQuarrix1_2.so, ... or the DLLs).

The libraries come from $QUARRIX_WHEEL_LIBRARY_DIR when it names a folder
that holds them (a build tree's lib/, an installed prefix's libdir; a
relative path is taken from the repository's root);
otherwise they are built here with CMake from the repository this folder
belongs to, in build/python-wheel.  The wheel is tagged for the platform,
since it carries native code.
"""
import os
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LIBRARIES = ["Quarrix1_2", "Quarrix1_3"]
OPTIONAL = ["Quarrix_reference"]  # accuracy() and reference(); built where Boost's headers are


def file_name(name):
    return name + ".dll" if sys.platform == "win32" else "lib" + name + ".so"


def library_folder():
    given = os.environ.get("QUARRIX_WHEEL_LIBRARY_DIR")
    if given:
        # pip runs this from the package's own folder, so a relative path is
        # taken from the repository's root, where the README's commands run.
        return given if os.path.isabs(given) else os.path.join(ROOT, given)
    build = os.path.join(ROOT, "build", "python-wheel")
    subprocess.run(["cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release", "-DQUARRIX_BUILD_TESTS=OFF"],
                   check=True)
    subprocess.run(["cmake", "--build", build, "-j", str(os.cpu_count() or 1)], check=True)
    return os.path.join(build, "bin" if sys.platform == "win32" else "lib")


class build_py_with_libraries(build_py):
    """The package's Python files, then the libraries beside them."""

    def run(self):
        super().run()
        folder = library_folder()
        target = os.path.join(self.build_lib, "quarrix")
        for name in LIBRARIES + OPTIONAL:
            source = os.path.join(folder, file_name(name))
            if not os.path.exists(source):
                if name in OPTIONAL:
                    print(f"setup.py: no {source}: the wheel's accuracy() and reference() will not work")
                    continue
                raise SystemExit(f"setup.py: {source} not found (QUARRIX_WHEEL_LIBRARY_DIR={folder})")
            # The file itself, under the name the module loads, not a link.
            shutil.copyfile(os.path.realpath(source), os.path.join(target, file_name(name)))


class BinaryDistribution(Distribution):
    def has_ext_modules(self):
        return True


setup(cmdclass={"build_py": build_py_with_libraries}, distclass=BinaryDistribution)
