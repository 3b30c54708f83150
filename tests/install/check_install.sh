#!/usr/bin/env bash
# check_install.sh BUILD_DIR SOURCE_DIR CASE_RESULTS...: installs the build
# into a fresh prefix, then builds and runs a consumer project against it
# twice, through find_package(Quarrix CONFIG) and through pkg-config.
set -euo pipefail
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"

cmake --install "$build" --prefix "$prefix" >/dev/null

echo "--- versions: SONAMEs, pkg-config files, header macros"
for pair in Quarrix1_2:1.2.0 Quarrix1_3:1.3.0; do
    name=${pair%%:*} version=${pair#*:}
    library=$(find "$prefix" -name "lib$name.so.$version")
    soname=$(readelf -d "$library" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
    [ "$soname" = "lib$name.so.1" ] || { echo "FAIL: $library has SONAME $soname"; exit 1; }
    [ -L "$(dirname "$library")/lib$name.so" ] || { echo "FAIL: no lib$name.so link"; exit 1; }
    pc_version=$(PKG_CONFIG_PATH=$(dirname "$(find "$prefix" -name "$name.pc")") pkg-config --modversion "$name")
    [ "$pc_version" = "$version" ] || { echo "FAIL: $name.pc says $pc_version"; exit 1; }
    grep -q "define ${name^^}_VERSION \"$version\"" "$prefix/include/quarrix/$name.h" ||
        { echo "FAIL: $name.h does not give $version"; exit 1; }
    echo "$name $version: SONAME $soname, pkg-config $pc_version"
done

cmake -S "$source/tests/install/consumer" -B "$work/consumer" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/consumer" >/dev/null
echo "--- find_package(Quarrix CONFIG)"
"$work/consumer/consumer"

echo "--- find_package with a component the package does not have: named"
mkdir -p "$work/wrong"
printf 'cmake_minimum_required(VERSION 3.21)\nproject(wrong C)\nfind_package(Quarrix CONFIG REQUIRED COMPONENTS quarrix1_3)\n' \
    > "$work/wrong/CMakeLists.txt"
if wrong=$(cmake -S "$work/wrong" -B "$work/wrong/build" -DCMAKE_PREFIX_PATH="$prefix" 2>&1); then
    echo "FAIL: find_package accepted the component quarrix1_3"
    exit 1
fi
grep -q "Quarrix has no component quarrix1_3: its components are Quarrix1_2," <<<"$wrong" ||
    { echo "FAIL: find_package said: $wrong"; exit 1; }
echo "ok: the unknown component named"

echo "--- pkg-config"
libdir=$(dirname "$(find "$prefix" -name Quarrix1_3.pc)")
export PKG_CONFIG_PATH="$libdir"
cc -o "$work/consumer-pc" "$source/tests/install/consumer/consumer.c" \
    $(pkg-config --cflags --libs Quarrix1_2 Quarrix1_3)
LD_LIBRARY_PATH="$(pkg-config --variable=libdir Quarrix1_3)" "$work/consumer-pc"

echo "--- quarrix-eval as installed, finding the library in ../lib"
printf '1.0,1.0,1.0\n25.0,1.0,1.0\n0.5,0.8,2.0\n' | "$prefix/bin/quarrix-eval" --m 8 --k1 1 --k2 3 --w 1.5 --x 2
