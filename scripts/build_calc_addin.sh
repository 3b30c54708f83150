#!/usr/bin/env bash
# build_calc_addin.sh BUILD_DIR OUT_DIR: the LibreOffice Calc add-in
# Quarrix-VERSION-calc-linux-ARCH.oxt from the calc/ sources, the Python
# package and the libraries of BUILD_DIR (a Linux build); prints its path.
# Needs the SDK's unoidl-write (Debian package libreoffice-dev) for the type
# library.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$1" && pwd)
out=$2
sdk=/usr/lib/libreoffice
writer=$sdk/sdk/bin/unoidl-write
[ -x "$writer" ] || { echo "build_calc_addin.sh: $writer missing (Debian package libreoffice-dev)" >&2; exit 1; }
version=$(sed -n 's/^__version__ = "\(.*\)"$/\1/p' "$root/python/quarrix/__init__.py")
name=Quarrix-$version-calc-linux-$(uname -m).oxt
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/META-INF" "$stage/pythonpath/quarrix" "$out"
out=$(cd "$out" && pwd)
"$writer" "$sdk/program/types.rdb" "$sdk/program/types/offapi.rdb" "$root/calc/quarrix_calc.idl" \
    "$stage/quarrix_calc.rdb" >/dev/null
cp "$root/calc/quarrix_calc.py" "$root/calc/CalcAddIns.xcu" "$root/calc/description-en.txt" "$root/LICENSE" "$stage/"
cp "$root/calc/META-INF/manifest.xml" "$stage/META-INF/"
sed "s/@VERSION@/$version/" "$root/calc/description.xml" > "$stage/description.xml"
cp "$root"/python/quarrix/*.py "$stage/pythonpath/quarrix/"
for library in Quarrix1_2 Quarrix1_3 Quarrix_batch Quarrix_math; do
    cp -L "$build/lib/lib$library.so" "$stage/pythonpath/quarrix/"
done
rm -f "$out/$name"
(cd "$stage" && zip -qrX "$out/$name" .)
echo "$out/$name"
