#!/usr/bin/env bash
# check_vba_host.sh VBA_HOST BITS QUARRIX1_2_DLL QUARRIX1_3_DLL QUARRIX_MATH_DLL EXPECTED: the
# VBA module's steps (vba_host) under Wine, with the DLLs where the release
# archive's user puts them: in the x86 or x64 folder beside the workbook,
# run from another working directory, nothing on PATH.  Then with the
# folder named in QUARRIX_DLL_FOLDER (with and without its final "\"), and
# with no DLLs at all (#REF! in the cells and the reason, no message box),
# and with the DLLs copied in after a failed load (the next recalculation
# loads them).
set -euo pipefail
host=$1 bits=$2 dll12=$3 dll13=$4 dllmath=$5 expected=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder=$([ "$bits" = 32 ] && echo x86 || echo x64)
mkdir -p "$work/book/$folder" "$work/elsewhere" "$work/cwd" "$work/empty"
cp "$dll12" "$dll13" "$dllmath" "$work/book/$folder/"
cp "$dll12" "$dll13" "$dllmath" "$work/elsewhere/"
cp "$host" "$work/vba_host.exe"
cd "$work/cwd"
wine_run=$(cd "$(dirname "$0")" && pwd)/wine_run.sh
run() { bash "$wine_run" "$work/vba_host.exe" "$@" | tr -d '\r'; }

echo "--- DLLs in $folder beside the workbook"
run "Z:$work/book" > "$work/beside.txt"
diff -u "$expected" "$work/beside.txt"
echo "--- DLLs in the folder QUARRIX_DLL_FOLDER names"
run "Z:$work/empty" "Z:$work/elsewhere/" > "$work/configured.txt"
diff -u "$expected" "$work/configured.txt"
echo "--- no DLLs: #REF! in the cells, no message box during recalculation, and the reason"
run "Z:$work/empty" > "$work/missing.txt"
! grep -q "^MsgBox" "$work/missing.txt"
grep -q "^QUARRIX_ROUT12 (A1:C3, 2): #REF!$" "$work/missing.txt"
grep -q "^QUARRIX_MATH_ROUT12 (A1:C3, 2): #REF!$" "$work/missing.txt"
grep -q "^QUARRIX_ROUT12 text in B2: #VALUE!$" "$work/missing.txt"
# One error value per kind of bad argument, with or without the DLLs.
grep -q "^QUARRIX_ROUT12 X text: #VALUE!$" "$work/missing.txt"
grep -q "^QUARRIX_ROUT12 X #N/A: #N/A$" "$work/missing.txt"
grep -q "^QUARRIX_ROUT W text: #VALUE!$" "$work/missing.txt"
grep -q "^QUARRIX_LOAD_ERROR(): Quarrix could not load its DLLs:$" "$work/missing.txt"
grep -q "$folder.Quarrix1_2.dll (Windows error 126)" "$work/missing.txt"
grep -q "Quarrix could not load Quarrix_math.dll" "$work/missing.txt"
echo "--- QUARRIX_DLL_FOLDER without its final backslash"
run "Z:$work/empty" "Z:$work/elsewhere" > "$work/no_backslash.txt"
diff -u "$expected" "$work/no_backslash.txt"
echo "--- the DLLs copied in after a failed load: the next recalculation loads them"
mkdir -p "$work/later"
run "Z:$work/later" "--copy-from=Z:$work/elsewhere" > "$work/later.txt"
cat "$work/later.txt"
grep -q "^QUARRIX_ROUT12 (A1:C3, 2) before the DLLs are there: #REF!$" "$work/later.txt"
grep -q "^QUARRIX_ROUT12 (A1:C3, 2) after they are copied: 0.3996421194857192$" "$work/later.txt"
grep -q "^QUARRIX_MATH_ROUT12 (A1:C3, 2) after they are copied: 0.39964210459880878$" "$work/later.txt"
grep -q "^QUARRIX_LOAD_ERROR(): $" "$work/later.txt"
echo "ok: the VBA module's loading, argument passing and error mapping ($bits-bit)"
