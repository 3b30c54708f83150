"""No source, script or document of the project names a project file that
does not exist: every path-like name of a source or text file (foo.cpp,
core/exp/exp.cpp, core/series/series_lanes.hpp, ...) must be the end of a tracked
file's path.  Names of files the build or a host makes (the libraries, the
release archives, the generated headers of a build tree) are not project
files and are listed below."""
import os
import re
import subprocess
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
EXTENSIONS = r"(?:cpp|hpp|h|c|inc|py|sh|md|bas|def|txt|cmake|toml|json)"
NAME = re.compile(r"(?<![\w./$}{-])((?:[\w.-]+/)*[\w-]+(?:\.[\w-]+)*\." + EXTENSIONS + r")(?![\w/])")
CODE = re.compile(r"\.(cpp|hpp|h|c|inc)$")
# System headers, found where the compilers keep them.
SYSTEM_INCLUDES = ["/usr/include", "/usr/share/mingw-w64/include", "/usr/x86_64-w64-mingw32/include",
                   "/usr/i686-w64-mingw32/include"]
# Files a build, an install, a host or a user makes, which the tree does
# not hold by design.
NOT_PROJECT_FILES = {
    "readme_consumer.c", "CMakeCache.txt", "LastTest.log", "compile_commands.json", "results.csv", "sheet.csv",
    "components.csv", "data.csv", "mixed.csv", "SOURCES.txt", "CMakeLists.txt.user", "Quarrix1_2.def",
    "Quarrix1_3.def", "QuarrixConfig.cmake", "QuarrixConfigVersion.cmake", "quarrix.pc", "setup.cfg",
    "Quarrix.bas.txt", "out.txt", "expected.txt", "input.csv", "my_sheet.csv", "sheet_de.csv", "app.c",
    "decoy.c", "change.c", "slow.csv", "out.csv", "broadcast.py", "long.csv",
}


# Words that stand for a part of a name in a pattern (NAME.win32.def).
PLACEHOLDERS = {"NAME", "PLATFORM", "FILE", "ROUTINE", "LIBRARY"}


def is_pattern(name):
    return any(word in PLACEHOLDERS for word in re.split(r"[^A-Za-z]+", name))


def is_system_header(name):
    return name.endswith(".h") and any(os.path.exists(os.path.join(d, name)) for d in SYSTEM_INCLUDES)


def names_in(path, line):
    """The file names LINE of PATH mentions: in code, only those of an
    #include or a comment (a.c there is a member, not a file)."""
    if "#include <" in line:
        line = line.split("#include <")[0]
    if CODE.search(path):
        text = line.strip()
        if not (text.startswith(("//", "/*", "*", "#include")) or "//" in line):
            return []
        if "//" in line and not text.startswith("#include"):
            line = line[line.index("//"):]
    return NAME.findall(line)


def tracked_files():
    out = subprocess.run(["git", "-C", ROOT, "ls-files"], capture_output=True, text=True, check=True).stdout
    return [f for f in out.splitlines() if f]


def main():
    files = tracked_files()
    scanned = [f for f in files if re.search(r"\.(cpp|hpp|h|c|inc|py|sh|md|txt|cmake|bas)$|CMakeLists\.txt$|^\.ci/", f)
               and not f.startswith("tests/cli/files/") and not f.endswith("expected_bits.txt")
               and not f.startswith("tests/release/contents-") and not f.startswith("tests/repository/")]
    missing = []
    for path in scanned:
        with open(os.path.join(ROOT, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, start=1):
                for name in names_in(path, line):
                    name = name.lstrip("./")
                    if "://" in line or os.path.basename(name) in NOT_PROJECT_FILES or is_system_header(name) or is_pattern(name):
                        continue
                    if any(f == name or f.endswith("/" + name) for f in files):
                        continue
                    missing.append(f"{path}:{number}: {name}")
    for entry in missing:
        print(entry)
    print(f"{len(scanned)} files scanned, {len(missing)} names of missing files")
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
