#!/usr/bin/env bash
# check_release.sh BUILD_DIR SOURCE_DIR CASE_RUNNER PLATFORM: builds the
# release archive of the build tree (scripts/release.sh), checks its list
# of files against tests/release/contents-PLATFORM.txt, unpacks it into a
# fresh folder and runs what it holds from there, with no other path set:
# quarrix-eval on the README's example (finding the libraries itself), and
# the case table through the archive's libraries, whose bits must be the
# Linux ones.  Windows archives run under Wine (WINEPREFIX from the
# fixture), and their DLLs must carry the version resource.
set -euo pipefail
build=$1 source=$2 case_runner=$3 platform=$4
# The case runner of the evaluator of the mathematics, beside the case runner.
math_case_runner="${case_runner%case_runner*}math_case_runner${case_runner##*case_runner}"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
made=$(bash "$source/scripts/release.sh" "$build" "$work/out")
archive=$(printf '%s\n' "$made" | head -1)
echo "archive: $(basename "$archive")"

case $archive in
    *.zip) listing=$(unzip -Z1 "$archive" | grep -v '/$' | sort) ;;
    *) listing=$(tar tzf "$archive" | grep -v '/$' | sort) ;;
esac
if ! diff -u "$source/tests/release/contents-$platform.txt" <(printf '%s\n' "$listing"); then
    echo "FAIL: the archive's files differ from tests/release/contents-$platform.txt"
    exit 1
fi
echo "ok: the archive holds exactly the files listed"

mkdir -p "$work/unpacked" "$work/cwd"
case $archive in
    *.zip) (cd "$work/unpacked" && unzip -q "$archive") ;;
    *) tar xzf "$archive" -C "$work/unpacked" ;;
esac
top=$(ls "$work/unpacked")
cd "$work/cwd"
input='A,B,C\n1.0,1.0,1.0\n25.0,1.0,1.0\n0.5,0.8,2.0\n'
expected=24.626541272352096
if [ "$platform" = win32 ] || [ "$platform" = win64 ]; then
    folder=$([ "$platform" = win32 ] && echo x86 || echo x64)
    bin="$work/unpacked/$top/$folder"
    for dll in Quarrix1_2 Quarrix1_3; do
        texts=$(strings -el "$bin/$dll.dll")  # read once: see the Calc add-in's listing below
        grep -qx "Quarrix" <<<"$texts" || { echo "FAIL: $dll.dll has no version resource"; exit 1; }
        grep -q "^$([ "$platform" = win32 ] && echo 32 || echo 64)-bit build" <<<"$texts" ||
            { echo "FAIL: $dll.dll does not name its bitness"; exit 1; }
    done
    wine_run=$source/tests/windows/wine_run.sh  # wine, retrying a launch Wine itself failed
    got=$(printf "$input" | env -u QUARRIX_LIBRARY_DIR PATH=/usr/bin:/bin bash "$wine_run" "$bin/quarrix-eval.exe" --m 8 --k1 1 --k2 3 \
        --w 1.5 --x 2 | tr -d '\r')
    [ "$got" = "$expected" ] || { echo "FAIL: the archive's quarrix-eval.exe printed '$got'"; exit 1; }
    echo "ok: quarrix-eval.exe from the unpacked archive finds the DLLs beside itself"
    errors=$(printf "$input" | bash "$wine_run" "$bin/quarrix-eval.exe" --m 8 --k1 1 --k2 3 --w 1.5 --x 2 --error | tr -d '\r')
    printf '%s\n' "$errors" | grep -q "^mathematics: 24.626540882013174$" ||
        { echo "FAIL: --error of the archive's quarrix-eval.exe: $errors"; exit 1; }
    echo "ok: its --error"
    # The evaluator of the mathematics: the DLL beside the program gives
    # the bits of Linux (the mathematics case table).
    bash "$wine_run" "$math_case_runner" "Z:$bin/Quarrix_math.dll" "Z:$source/tests/cases/expected_math_bits.txt" |
        tr -d '\r' | tail -1
    bash "$wine_run" "$case_runner" "Z:$bin/Quarrix1_2.dll" "Z:$bin/Quarrix1_3.dll" "Z:$source/tests/cases/expected_bits.txt" |
        tr -d '\r' | tail -1
else
    bin="$work/unpacked/$top/bin"
    got=$(printf "$input" | env -i PATH=/usr/bin:/bin "$bin/quarrix-eval" --m 8 --k1 1 --k2 3 --w 1.5 --x 2)
    [ "$got" = "$expected" ] || { echo "FAIL: the archive's quarrix-eval printed '$got'"; exit 1; }
    echo "ok: quarrix-eval from the unpacked archive finds the libraries through its run path"
    "$case_runner" "$work/unpacked/$top/lib/libQuarrix1_2.so" "$work/unpacked/$top/lib/libQuarrix1_3.so" \
        "$source/tests/cases/expected_bits.txt" | tail -1
    "$math_case_runner" "$work/unpacked/$top/lib/libQuarrix_math.so" "$source/tests/cases/expected_math_bits.txt" | tail -1
    addin=$(printf '%s\n' "$made" | sed -n 2p)
    # The listing is read once: grep -q stops at its first match, and the
    # SIGPIPE that unzip then gets would fail a pipeline under pipefail.
    listing=$(unzip -l "$addin")
    for entry in quarrix_calc.py quarrix_calc.rdb CalcAddIns.xcu META-INF/manifest.xml LICENSE pythonpath/quarrix/libQuarrix_math.so; do
        grep -q " $entry$" <<<"$listing" || { echo "FAIL: the Calc add-in $addin has no $entry"; exit 1; }
    done
    echo "ok: the Calc add-in beside the archive"
    # The Python package finds the libraries in ../lib by itself.
    got=$(env -i PATH=/usr/bin:/bin PYTHONPATH="$work/unpacked/$top/python" /usr/bin/python3 -c \
        "import quarrix; print(repr(quarrix.dll_rout([(1,1,1),(25,1,1),(0.5,0.8,2)], 1.5, 2.0, 8, 1, 3)), repr(quarrix.math_rout([(1,1,1),(25,1,1),(0.5,0.8,2)], 1.5, 2.0, 8, 1, 3).value))")
    [ "$got" = "$expected 24.626540882013174" ] || { echo "FAIL: the archive's Python printed '$got'"; exit 1; }
    echo "ok: the archive's Python package finds ../lib by itself"
    # The manual page from --help, and every document the README links.
    page="$work/unpacked/$top/share/man/man1/quarrix-eval.1"
    grep -q '^\.TH QUARRIX\\-EVAL 1' "$page" && grep -q '\\-\\-gradient' "$page" ||
        { echo "FAIL: no manual page made from --help at $page"; exit 1; }
    if command -v man >/dev/null; then
        MANWIDTH=80 man -l "$page" 2>/dev/null | grep -q "quarrix-eval --batch" ||
            { echo "FAIL: man -l $page does not show the synopsis"; exit 1; }
    fi
    for linked in $(grep -o '](\([^)#:]*\))' "$work/unpacked/$top/README.md" | sed 's/^](//; s/)$//' | sort -u); do
        [ -e "$work/unpacked/$top/$linked" ] || { echo "FAIL: the archive's README links $linked, which it lacks"; exit 1; }
        [ -e "$work/unpacked/$top/share/doc/quarrix/$linked" ] ||
            { echo "FAIL: share/doc/quarrix lacks $linked, which its README links"; exit 1; }
    done
    echo "ok: the manual page, and the documents the README links, in the archive and in share/doc/quarrix"
    got=$(printf "$input" | env -i PATH=/usr/bin:/bin "$bin/quarrix-eval" --m 8 --k1 1 --k2 3 --w 1.5 --x 2 --math)
    [ "$got" = "$(printf '24.626540882013174\nrelative error bound: 4.11e-17\ncorrectly rounded: yes')" ] ||
        { echo "FAIL: the archive's quarrix-eval --math printed '$got'"; exit 1; }
fi
echo "ok: the case table through the archive's libraries"
