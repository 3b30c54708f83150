"""Finding and loading the libraries: CDLL, or WinDLL on 32-bit Windows."""

from __future__ import annotations

import ctypes
import os
import struct
import sys
from typing import Optional

from ._limits import double_p, int32_p


def _candidates(name: str) -> list:
    """Where a library file NAME is looked for, in order: $QUARRIX_LIBRARY_DIR,
    this package's folder (where an installed wheel keeps them), and where
    the release archives and the installed tree keep them beside the
    package: ../../lib (Linux archive), ../../x64 or ../../x86 (Windows
    archives, by this Python's bitness), and ../../../../lib for the copy
    in share/quarrix/python of an installed tree."""
    here = os.path.dirname(os.path.abspath(__file__))
    candidates = []
    folder = os.environ.get("QUARRIX_LIBRARY_DIR", "")  # empty is unset
    if folder:
        if not os.path.isdir(folder):
            raise OSError(f"QUARRIX_LIBRARY_DIR is {folder!r}, which is not a folder (unset it, or name the folder "
                          f"that holds {name})")
        candidates.append(os.path.join(folder, name))
    candidates.append(os.path.join(here, name))
    beside = ["lib"] if sys.platform != "win32" else ["x86" if struct.calcsize("P") == 4 else "x64"]
    for folder in beside:
        candidates.append(os.path.normpath(os.path.join(here, "..", "..", folder, name)))
    candidates.append(os.path.normpath(os.path.join(here, "..", "..", "..", "..", "lib", name)))
    return candidates


def find_library(name: str) -> str:
    """The first candidate that exists, else NAME for the system's search."""
    return next((c for c in _candidates(name) if os.path.exists(c)), name)


def file_name(name):
    return name + ".dll" if sys.platform == "win32" else "lib" + name + ".so"


def _loader():
    """WinDLL (stdcall) for 32-bit Windows, CDLL everywhere else."""
    if sys.platform == "win32" and struct.calcsize("P") == 4:
        return ctypes.WinDLL
    return ctypes.CDLL


class Library:
    """One loaded library and its routine, with the argument types set.
    Pickled by its path and routine, so that a process pool's or a
    cluster's workers load the same file again (it must exist there)."""

    def __reduce__(self):
        return (Library, (self.path, self.routine_name))

    def __repr__(self):
        return f"Library({self.path!r}, routine={self.routine_name!r})"

    def __init__(self, path, routine):
        # A path with a folder is kept absolute, so that a pickled Library
        # names the same file from any working directory; a bare name stays
        # the system loader's to find.
        if os.path.dirname(path):
            path = os.path.abspath(path)
        try:
            self._dll = _loader()(path)
        except OSError as error:
            raise OSError(f"cannot load {path}: {error}") from error
        self.path = path
        self.routine_name = routine
        try:
            self.routine = getattr(self._dll, routine)
        except AttributeError as error:
            raise OSError(f"{path} does not export {routine}") from error
        if routine == "DLL_ROUT12":
            self.routine.argtypes = [int32_p, double_p, double_p, double_p, double_p, ctypes.c_void_p, double_p]
        else:
            self.routine.argtypes = [int32_p, double_p, double_p, double_p, double_p, double_p, int32_p,
                                     int32_p, int32_p, double_p]
        self.routine.restype = None
        # The same routine taking plain addresses, for the many-evaluation
        # functions: they pass integers into buffers made beforehand, so a
        # call costs no ctypes object of its own.
        prototype = ctypes.WINFUNCTYPE if _loader() is not ctypes.CDLL else ctypes.CFUNCTYPE
        count = 7 if routine == "DLL_ROUT12" else 10
        self.address_routine = prototype(None, *[ctypes.c_void_p] * count)(
            ctypes.cast(self.routine, ctypes.c_void_p).value)


def load(path: Optional[str | os.PathLike] = None, routine: str = "DLL_ROUT") -> "Library":
    """Opens the library that exports ROUTINE.

    Parameters
    ----------
    path : str or os.PathLike, optional
        The file (kept as an absolute path where it names a folder); else
        the first of $QUARRIX_LIBRARY_DIR, this package's folder, the
        folders the archives and the installed tree keep beside it, and the
        system's loader.
    routine : {"DLL_ROUT", "DLL_ROUT12"}
        The export to use.

    Returns
    -------
    Library
        The loaded library, for the library= argument of every call; it
        pickles by its path.

    Raises
    ------
    OSError
        When the file cannot be loaded, does not export ROUTINE, or
        $QUARRIX_LIBRARY_DIR names no folder.

    Examples
    --------
    >>> library = quarrix.load("build/linux/lib/libQuarrix1_2.so", routine="DLL_ROUT12")  # doctest: +SKIP
    >>> quarrix.dll_rout12([(1.0, 1.0, 1.0)], 2.0, library)  # doctest: +SKIP
    0.7631097614219459
    """
    if routine not in ("DLL_ROUT", "DLL_ROUT12"):
        raise ValueError(f"routine must be DLL_ROUT or DLL_ROUT12, not {routine!r}")
    if path is not None:
        return Library(os.fspath(path), routine)
    return Library(find_library(file_name("Quarrix1_3" if routine == "DLL_ROUT" else "Quarrix1_2")), routine)


_cache = {}  # the libraries load() found, by routine


def library_for(library, routine):
    if library is not None:
        if library.routine_name != routine:
            raise ValueError(f"the library given exports {library.routine_name}, not {routine}")
        return library
    if routine not in _cache:
        _cache[routine] = load(routine=routine)
    return _cache[routine]
