"""Builds the quarrix wheel with the two shared libraries of the platform it
is built on inside the package (quarrix/libQuarrix1_2.so, ... or the DLLs).

The libraries come from $QUARRIX_WHEEL_LIBRARY_DIR when it names a folder
that holds them (a build tree's lib/, an installed prefix's libdir; a
relative path is taken from the repository's root);
otherwise they are built here with CMake from the repository this folder
belongs to, in build/python-wheel.  The wheel is tagged for the platform,
since it carries native code, and for any Python 3 (py3-none), since it
loads that code with ctypes and has no extension module.
"""
import os
import shutil
import subprocess
import sys

from setuptools import setup
from setuptools.command.build_py import build_py
from setuptools.dist import Distribution
from wheel.bdist_wheel import bdist_wheel

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
LIBRARIES = ["Quarrix1_2", "Quarrix1_3", "Quarrix_batch"]  # Quarrix_batch: the _many functions' loops
OPTIONAL = ["Quarrix_reference", "Quarrix_math"]  # accuracy(), reference() and math_*(); built where Boost's headers are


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
        # The licence travels with the package (the repository's, where the
        # package is built from one).
        if os.path.exists(os.path.join(ROOT, "LICENSE")):
            shutil.copyfile(os.path.join(ROOT, "LICENSE"), os.path.join(target, "LICENSE"))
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


class bdist_wheel_any_python(bdist_wheel):
    """The package loads its libraries with ctypes and has no extension
    module: the wheel serves any Python 3 on its platform (py3-none-PLATFORM)."""

    def get_tag(self):
        _, _, platform = super().get_tag()
        return "py3", "none", platform


setup(cmdclass={"build_py": build_py_with_libraries, "bdist_wheel": bdist_wheel_any_python},
      distclass=BinaryDistribution)
