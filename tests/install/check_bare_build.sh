#!/usr/bin/env bash
# check_bare_build.sh SOURCE_DIR BUILD_DIR: the README's first command on a
# machine with only the compiler, CMake and make: the main preset with
# Boost and python3 hidden, warnings as errors, built; then the built-in
# example run as main.sh runs it, the README's quarrix-eval example, the
# batch library present, and --math refused with its reason.  A guard that
# lets code of the mathematics slip into the plain build fails here.
set -euo pipefail
source=$(cd "$1" && pwd)
build=$2
expected=24.626541272352096

rm -rf "$build"
mkdir -p "$build"
log="$build/configure.log"
(cd "$source" && cmake --preset main -B "$build" -DQUARRIX_WERROR=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_Boost=ON -DCMAKE_DISABLE_FIND_PACKAGE_Python3=ON >"$log") || {
    cat "$log"
    exit 1
}
grep -q "no Boost headers" "$log" || { echo "FAIL: Boost was not hidden"; exit 1; }
grep -q "no python3" "$log" || { echo "FAIL: python3 was not hidden"; exit 1; }
cmake --build "$build" -j"$(nproc)" >/dev/null

fail() { echo "FAIL: $*"; exit 1; }
example=$("$build/bin/host_example" "$build/lib/libQuarrix1_2.so" "$build/lib/libQuarrix1_3.so")
printf '%s\n' "$example" | grep -q "$expected" || fail "host_example printed: $example"
echo "ok: the built-in example"

result=$(printf '1.0,1.0,1.0\n25.0,1.0,1.0\n0.5,0.8,2.0\n' |
    "$build/bin/quarrix-eval" --m 8 --k1 1 --k2 3 --w 1.5 --x 2)
[ "$result" = "$expected" ] || fail "quarrix-eval printed '$result', expected $expected"
echo "ok: quarrix-eval"

[ -e "$build/lib/libQuarrix_batch.so" ] || fail "no Quarrix_batch"
[ ! -e "$build/lib/libQuarrix_math.so" ] || fail "Quarrix_math built without Boost"
echo "ok: the batch library, no mathematics library"

set +e
refused=$(printf '1,1,1\n' | "$build/bin/quarrix-eval" --math --x 2 2>&1)
status=$?
set -e
[ "$status" -ne 0 ] || fail "--math ran without the reference"
case "$refused" in
    *"--math needs the reference (Boost.Math), which this build does not have"*) ;;
    *) fail "--math said: $refused" ;;
esac
echo "ok: --math refused, saying why"
echo "the build without optional packages passed"
