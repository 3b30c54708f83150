#!/usr/bin/env bash
# release.sh BUILD_DIR OUT_DIR: the release archive of a built tree.
#   Windows builds: Quarrix-VERSION-win32.zip or -win64.zip, the DLLs,
#     their .def files and quarrix-eval.exe in x86\ or x64\ (the folder the
#     VBA module loads from), import libraries, headers, the Python and VBA
#     modules and README-Windows.txt;
#   Linux builds: Quarrix-VERSION-linux-x86_64.tar.gz, the installed tree
#     (bin, lib, include, the CMake and pkg-config files) with the Python
#     and VBA modules; and the LibreOffice Calc add-in
#     Quarrix-VERSION-calc-linux-x86_64.oxt (scripts/build_calc_addin.sh).
# Prints the archive's path (Linux: then the add-in's).
set -euo pipefail
build=$(cd "$1" && pwd)
out=$2
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$out"
out=$(cd "$out" && pwd)
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
version=$(cache_value CMAKE_PROJECT_VERSION)
toolchain=$(cache_value CMAKE_TOOLCHAIN_FILE)

if [ -n "$toolchain" ]; then
    case $toolchain in
        *mingw-i686*) platform=win32 folder=x86 bitness=32-bit ;;
        *mingw-x86_64*) platform=win64 folder=x64 bitness=64-bit ;;
        *) echo "release.sh: unknown toolchain $toolchain" >&2; exit 1 ;;
    esac
    name=Quarrix-$version-$platform
    stage="$out/$name"
    rm -rf "$stage" "$out/$name.zip"
    mkdir -p "$stage/$folder" "$stage/lib" "$stage/include/quarrix" "$stage/python/quarrix" "$stage/vba"
    for library in Quarrix1_2 Quarrix1_3; do
        cp "$build/bin/$library.dll" "$stage/$folder/"
        cp "$build/lib/$library.dll.a" "$stage/lib/"
        cp "$root/dll1p${library#Quarrix1_}/$library.import.$platform.def" "$stage/$folder/$library.def"
    done
    cp "$build/bin/quarrix-eval.exe" "$build/bin/Quarrix_reference.dll" "$build/bin/Quarrix_batch.dll" \
        "$build/bin/Quarrix_math.dll" "$stage/$folder/"
    # Quarrix_math's import library and module-definition file, as the routines'.
    cp "$build/lib/Quarrix_math.dll.a" "$stage/lib/"
    cp "$root/math/Quarrix_math.import.$platform.def" "$stage/$folder/Quarrix_math.def"
    cp "$root"/include/quarrix/*.h "$stage/include/quarrix/"
    cp "$root"/python/quarrix/*.py "$stage/python/quarrix/"
    cp "$root/vba/Quarrix.bas" "$stage/vba/"
    cp "$root/LICENSE" "$stage/"
    sed -e "s/@VERSION@/$version/g" -e "s/@BITNESS@/$bitness/g" -e "s/@FOLDER@/$folder/g" \
        "$root/packaging/README-Windows.txt" | sed 's/$/\r/' > "$stage/README-Windows.txt"
    (cd "$out" && zip -qrX "$name.zip" "$name")
    echo "$out/$name.zip"
else
    name=Quarrix-$version-linux-$(uname -m)
    stage="$out/$name"
    rm -rf "$stage" "$out/$name.tar.gz"
    cmake --install "$build" --prefix "$stage" >/dev/null
    mkdir -p "$stage/python/quarrix" "$stage/vba"
    cp "$root"/python/quarrix/*.py "$stage/python/quarrix/"
    cp "$root/vba/Quarrix.bas" "$stage/vba/"
    cp "$root/README.md" "$root/CONTRIBUTING.md" "$root/LICENSE" "$stage/"
    cp -r "$root/docs" "$stage/docs"  # what the README links, beside it
    rm -rf "$stage/share/quarrix/python"  # the module's one copy is python/
    rmdir "$stage/share/quarrix" "$stage/share" 2>/dev/null || true
    (cd "$out" && tar -czf "$name.tar.gz" "$name")
    echo "$out/$name.tar.gz"
    # The LibreOffice Calc add-in over the same libraries.
    bash "$root/scripts/build_calc_addin.sh" "$build" "$out"
fi
