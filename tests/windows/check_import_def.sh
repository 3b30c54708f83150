#!/usr/bin/env bash
# check_import_def.sh CC BITS SOURCE_DIR QUARRIX1_2_DLL QUARRIX1_3_DLL
# QUARRIX_MATH_DLL: the shipped module-definition files make working import
# libraries with GNU dlltool and with LLVM's llvm-dlltool, as their comments
# say: the README's C example, a host of both routines and one of
# Quarrix_math, which include the headers (stdcall on 32-bit), link against
# each and print the README's values under Wine; and Quarrix_math's .def
# names every function the DLL exports.
set -euo pipefail
cc=$1 bits=$2 source=$3 dll12=$4 dll13=$5 dllmath=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
platform=$([ "$bits" = 32 ] && echo win32 || echo win64)
if [ "$bits" = 32 ]; then
    gnu=i686-w64-mingw32-dlltool llvm_machine=i386 kill=-k
else
    gnu=x86_64-w64-mingw32-dlltool llvm_machine=i386:x86-64 kill=
fi
command -v llvm-dlltool >/dev/null || { echo "check_import_def.sh: llvm-dlltool missing (Debian package llvm)" >&2; exit 1; }
cp "$dll12" "$dll13" "$dllmath" "$work/"
math_def="$source/math/Quarrix_math.import.$platform.def"
objdump=${cc%gcc}objdump
dump=$("$objdump" -p "$dllmath")  # read whole: awk stops early, which would fail a pipe under pipefail
exported=$(awk '/\[Ordinal\/Name Pointer\] Table/{f=1;next} f&&/^$/{exit} f{print $NF}' <<<"$dump" | sort)
listed=$(awk '/^EXPORTS/{f=1;next} f&&NF{sub(/@[0-9]+$/,"",$1); print $1}' "$math_def" | sort)
if [ "$exported" != "$listed" ]; then
    diff <(printf '%s\n' "$listed") <(printf '%s\n' "$exported") >&2 || true
    echo "FAIL: $math_def does not list what Quarrix_math.dll exports" >&2
    exit 1
fi
# The README's C example, as a user copies it.
awk '/^### C and C\+\+/{f=1} f&&/^```c$/{p=1;next} p&&/^```$/{exit} p' "$source/README.md" > "$work/readme_example.c"
grep -q "DLL_ROUT(" "$work/readme_example.c" || { echo "FAIL: no C example in the README" >&2; exit 1; }
wine_run=$(cd "$(dirname "$0")" && pwd)/wine_run.sh
for tool in gnu llvm; do
    mkdir -p "$work/$tool"
    for library in Quarrix1_2 Quarrix1_3 Quarrix_math; do
        def="$source/dll1p${library#Quarrix1_}/$library.import.$platform.def"
        [ $library = Quarrix_math ] && def=$math_def
        if [ $tool = gnu ]; then
            "$gnu" $kill -d "$def" -l "$work/$tool/lib$library.a"
        else
            llvm-dlltool -m $llvm_machine $kill -d "$def" -l "$work/$tool/lib$library.a"
        fi
    done
    "$cc" -I"$source/include" "$source/tests/windows/import_def_host.c" -L"$work/$tool" -lQuarrix1_2 -lQuarrix1_3 \
        -o "$work/host_$tool.exe"
    "$cc" -I"$source/include" "$work/readme_example.c" -L"$work/$tool" -lQuarrix1_3 -o "$work/readme_$tool.exe"
    "$cc" -I"$source/include" "$source/tests/windows/import_def_math_host.c" -L"$work/$tool" -lQuarrix_math \
        -o "$work/math_$tool.exe"
    got=$(cd "$work" && bash "$wine_run" "$work/math_$tool.exe" | tr -d '\r')
    [ "$got" = "1.3.0 24.626540882013174 16.417693921342114" ] || { echo "FAIL ($tool, Quarrix_math): $got" >&2; exit 1; }
    got=$(cd "$work" && bash "$wine_run" "$work/host_$tool.exe" | tr -d '\r')
    [ "$got" = "0.3996421194857192 24.626541272352096" ] || { echo "FAIL ($tool): $got" >&2; exit 1; }
    got=$(cd "$work" && bash "$wine_run" "$work/readme_$tool.exe" | tr -d '\r')
    [ "$got" = "24.626541272352096" ] || { echo "FAIL ($tool, the README's example): $got" >&2; exit 1; }
    echo "ok: an import library from the shipped .def by $tool dlltool links and runs ($bits-bit)"
done
