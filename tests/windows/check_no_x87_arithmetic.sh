#!/usr/bin/env bash
# check_no_x87_arithmetic.sh OBJDUMP DLL: the 32-bit DLL does no arithmetic
# on the x87 unit, so no result depends on the host's x87 precision or
# rounding control.  What may remain, and why:
#   fld/fst/fstp      moves: the 32-bit C convention returns a double in st(0)
#   fabs, fchs, fldz  exact: a sign cleared or flipped, the constant zero
#   fild/fistp        64-bit integer conversions (SSE2 has none on 32-bit);
#                     exact for the integers involved, the truncating store
#                     between a saved and restored control word
#   fnstcw/fldcw, fnstsw, fnstenv/fldenv, fnclex, fxch
#                     control and status: the exports' floating-point scope
# Every other x87 instruction (fadd, fmul, fdiv, fsqrt, fcom, ...) fails the check.
# Nor may the DLL import a C-runtime routine that computes in floating point
# (msvcrt's sqrt, for one, runs on the x87 unit): its imports are exactly
# the ones listed in allowed_imports (GetEnvironmentVariableA reads
# QUARRIX_ISA once, when the instruction set is first chosen).
set -euo pipefail
objdump=$1
dll=$2
allowed='^(fld|fldl|flds|fst|fstl|fsts|fstp|fstpl|fstps|fabs|fchs|fldz|fild|fildl|fildll|fistp|fistpl|fistpll|fisttp|fisttpl|fisttpll|fnstcw|fldcw|fnstsw|fnstenv|fldenv|fnclex|fxch)$'
listing=$("$objdump" -d --no-show-raw-insn "$dll" |
    awk '/^[0-9a-f]+ <.*>:$/ {fn=$2} /^ *[0-9a-f]+:\t/ {split($0, a, "\t"); split(a[2], b, " "); if (b[1] ~ /^f/) print b[1], fn}')
forbidden=$(printf '%s\n' "$listing" | awk -v allowed="$allowed" 'NF && $1 !~ allowed')
echo "x87 instructions in $dll:"
printf '%s\n' "$listing" | awk 'NF {print $1}' | sort | uniq -c
if [ -n "$forbidden" ]; then
    echo "FAIL: x87 arithmetic:"
    printf '%s\n' "$forbidden" | sort | uniq -c
    exit 1
fi
allowed_imports='^(DisableThreadLibraryCalls|GetEnvironmentVariableA|GetStdHandle|WriteFile|_iob|fflush|fwrite|memcpy|memset)$'
imports=$("$objdump" -p "$dll" | sed -n '/DLL Name:/,/^$/p' | awk '/^\t[0-9a-f]+\t/ {print $NF}')
unexpected=$(printf '%s\n' "$imports" | awk -v allowed="$allowed_imports" 'NF && $1 !~ allowed')
echo "imports:" $imports
if [ -n "$unexpected" ]; then
    echo "FAIL: unexpected imports:" $unexpected
    exit 1
fi
echo "ok: no x87 arithmetic in $dll, and no floating-point routine imported"
