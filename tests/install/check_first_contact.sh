#!/usr/bin/env bash
# check_first_contact.sh BUILD_DIR SOURCE_DIR: the README's install and
# first-use commands as a new user runs them, in a clean environment: no
# variable of ours (QUARRIX_LIBRARY_DIR, PYTHONPATH, LD_LIBRARY_PATH), a
# working directory outside the tree holding decoy files named like the
# libraries, quarrix-eval found on PATH.
#   1. an installed prefix moved elsewhere after the install;
#   2. a /usr-style multiarch prefix (libdir lib/x86_64-linux-gnu), built
#      and installed with DESTDIR;
#   3. C consumers through find_package (CMAKE_PREFIX_PATH) and pkg-config
#      (PKG_CONFIG_PATH and a recorded run path);
#   4. the Python wheel built and installed into a fresh venv.
set -euo pipefail
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
expected=24.626541272352096
input='1.0,1.0,1.0\n25.0,1.0,1.0\n0.5,0.8,2.0\n'

# A clean environment: the system's PATH and a home of its own, nothing else.
clean() { env -i PATH="${extra_path:-}/usr/bin:/bin" HOME="$work/home" LANG=C.UTF-8 "$@"; }
mkdir -p "$work/home" "$work/elsewhere"
cd "$work/elsewhere"
for decoy in libQuarrix1_2.so libQuarrix1_3.so libQuarrix1_3.so.1; do
    printf 'a decoy in the working directory: must not be loaded\n' > "$decoy"
done

expect_result() {  # expect_result WHAT OUTPUT
    if [ "$2" != "$expected" ]; then
        echo "FAIL: $1 printed '$2', expected $expected"
        exit 1
    fi
    echo "ok: $1"
}

# The shell blocks of the README's "Install and first use", as they stand.
readme_block() {  # readme_block N: the N-th sh block of that section
    python3 - "$source/README.md" "$1" <<'PYTHON'
import re, sys
text = open(sys.argv[1]).read()
section = text[text.index("## Install and first use"):text.index("## Host kits")]
print(re.findall(r"```sh\n(.*?)```", section, re.S)[int(sys.argv[2])], end="")
PYTHON
}

echo "--- 0. the README's commands as they stand"
# Its folder layout: build/main (here the build under test) and python/
# (copied: the wheel's build writes beside its sources).
mkdir -p "$work/repo/build" "$work/readme-prefix"
ln -s "$build" "$work/repo/build/main"
cp -r "$source/python" "$work/repo/python"
cp "$source/LICENSE" "$work/repo/"
rm -rf "$work/repo/python/build" "$work/repo/python/quarrix.egg-info"
readme_out=$(cd "$work/repo" && clean env PREFIX="$work/readme-prefix" bash -euo pipefail -c "$(readme_block 0)")
expect_result "the README's install commands (the last line, after cmake's own)" "$(printf '%s\n' "$readme_out" | tail -1)"
python3 - "$source/README.md" "$work/elsewhere/app.c" <<'PYTHON'
import re, sys
text = open(sys.argv[1]).read()
start = text.index("### C and C++")
open(sys.argv[2], "w").write(re.search(r"```c\n(.*?)```", text[start:], re.S).group(1))
PYTHON
readme_out=$(clean env PREFIX="$work/readme-prefix" bash -euo pipefail -c "$(readme_block 1)")
expect_result "the README's pkg-config commands" "$readme_out"
readme_out=$(cd "$work/repo" && clean bash -euo pipefail -c "$(readme_block 2)")
[ "$(printf '%s\n' "$readme_out" | tail -1)" = "0.7631097637353054" ] || { echo "FAIL: the README's Python commands printed '$readme_out'"; exit 1; }
echo "ok: the README's Python commands"
rm -f "$work/elsewhere/app" "$work/elsewhere/app.c"

echo "--- 1. a relocated prefix"
cmake --install "$build" --prefix "$work/installed" >/dev/null
mv "$work/installed" "$work/moved"
expect_result "quarrix-eval from PATH, prefix moved" \
    "$(printf "$input" | extra_path="$work/moved/bin:" clean quarrix-eval --m 8 --k1 1 --k2 3 --w 1.5 --x 2)"

echo "--- 2. a /usr-style multiarch prefix"
cmake -S "$source" -B "$work/usr-build" -DCMAKE_BUILD_TYPE=Release -DQUARRIX_BUILD_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib/x86_64-linux-gnu >/dev/null
cmake --build "$work/usr-build" --target Quarrix1_2 Quarrix1_3 Quarrix_batch Quarrix_reference Quarrix_math quarrix-eval \
    quarrix_eval_man_page -j"$(nproc)" >/dev/null
DESTDIR="$work/root" cmake --install "$work/usr-build" >/dev/null
test -e "$work/root/usr/lib/x86_64-linux-gnu/libQuarrix1_3.so.1.3.0"
expect_result "quarrix-eval of a /usr prefix with libdir lib/x86_64-linux-gnu" \
    "$(printf "$input" | extra_path="$work/root/usr/bin:" clean quarrix-eval --m 8 --k1 1 --k2 3 --w 1.5 --x 2)"
# The installed manual page, with a manual page's sections and each option an entry.
page="$work/root/usr/share/man/man1/quarrix-eval.1"
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" EXAMPLES ENVIRONMENT "SEE ALSO"; do
    grep -qx "\.SH $section" "$page" || { echo "FAIL: the manual page has no $section"; exit 1; }
done
grep -qx '\\fB\\-\\-threads N\\fR' "$page" || { echo "FAIL: --threads is no entry of OPTIONS"; exit 1; }
grep -q '/usr/share/doc/quarrix/README.md' "$page" || { echo "FAIL: SEE ALSO names no installed README"; exit 1; }
echo "ok: the manual page's sections"

echo "--- 3. C consumers"
python3 - "$source/README.md" "$work/elsewhere/app.c" <<'PYTHON'
import re, sys
text = open(sys.argv[1]).read()
start = text.index("### C and C++")
open(sys.argv[2], "w").write(re.search(r"```c\n(.*?)```", text[start:], re.S).group(1))
PYTHON
mkdir -p "$work/project"
cp "$work/elsewhere/app.c" "$work/project/app.c"
{
    echo 'cmake_minimum_required(VERSION 3.21)'
    echo 'project(app LANGUAGES C)'
    sed -n '/^```cmake$/,/^```$/p' "$source/README.md" | sed '1d;$d'
} > "$work/project/CMakeLists.txt"
clean cmake -S "$work/project" -B "$work/project/build" -DCMAKE_PREFIX_PATH="$work/moved" >/dev/null
clean cmake --build "$work/project/build" >/dev/null
expect_result "README consumer through find_package" "$(clean "$work/project/build/app")"
pc_dir="$work/moved/lib/pkgconfig"
# The README's compile line as it stands.
compile_line=$(grep '^cc app.c ' "$source/README.md")
clean sh -c "export PKG_CONFIG_PATH='$pc_dir'; $compile_line"
expect_result "README consumer through pkg-config, run without LD_LIBRARY_PATH" "$(clean ./app)"
libdir=$(clean env PKG_CONFIG_PATH="$pc_dir" pkg-config --variable=libdir Quarrix1_3)
case $libdir in *//*) echo "FAIL: the pkg-config libdir $libdir has a double slash"; exit 1 ;; esac
recorded=$(readelf -d app | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ "$recorded" = "$work/moved/lib" ] || { echo "FAIL: the README's run path is '$recorded', not $work/moved/lib"; exit 1; }
echo "ok: the run path the README records is $recorded"

echo "--- 4. the Python wheel in a fresh venv"
clean /usr/bin/python3 -m venv --system-site-packages "$work/wheel-venv"
(cd "$source" && clean env QUARRIX_WHEEL_LIBRARY_DIR="$build/lib" "$work/wheel-venv/bin/pip" wheel -q \
    --no-build-isolation --no-deps -w "$work/dist" ./python >/dev/null)
clean /usr/bin/python3 -m venv --system-site-packages "$work/venv"
clean "$work/venv/bin/pip" install -q --no-index "$work"/dist/quarrix-1.3.0-*.whl
lines=$(python3 - "$source/README.md" <<'PYTHON'
import re, sys
text = open(sys.argv[1]).read()
start = text.index("### Python")
print(re.search(r"```python\n(.*?)```", text[start:], re.S).group(1))
PYTHON
)
output=$(clean "$work/venv/bin/python" -c "$lines")
[ "$output" = "$(printf '0.3996421194857192\n%s' "$expected")" ] || { echo "FAIL: the Python lines printed $output"; exit 1; }
echo "ok: the README's Python lines from the installed wheel"
clean "$work/venv/bin/python" -c 'import quarrix, os; assert os.path.dirname(quarrix.load().path) == os.path.dirname(quarrix.__file__)'
echo "ok: the wheel's own libraries are the ones loaded"
clean "$work/venv/bin/python" -c 'import quarrix, os; assert "MIT License" in open(os.path.join(os.path.dirname(quarrix.__file__), "LICENSE")).read()'
echo "ok: the wheel carries the licence"
# The guides' Python blocks, each document's in order as one script, in
# exactly that venv: the installed wheel and Debian's NumPy and SciPy, no
# PYTHONPATH, no library folder of ours.
for document in "$source"/docs/*.md; do
    python3 - "$document" >"$work/blocks.py" <<'PYTHON'
import re, sys
print("\n".join(re.findall(r"^```python\n(.*?)^```", open(sys.argv[1]).read(), re.S | re.M)))
PYTHON
    [ -s "$work/blocks.py" ] && [ -n "$(tr -d '[:space:]' <"$work/blocks.py")" ] || continue
    mkdir -p "$work/docs-run" && (cd "$work/docs-run" && clean "$work/venv/bin/python" "$work/blocks.py" >/dev/null) ||
        { echo "FAIL: the Python blocks of $(basename "$document") in the README's venv"; exit 1; }
    echo "ok: the Python blocks of $(basename "$document") in the README's venv"
done
echo "first contact: all as the README says"
