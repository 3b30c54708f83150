#!/usr/bin/env bash
# check_dll_tables.sh OBJDUMP DLL NAME...: the DLL's export table holds
# exactly the names NAME..., all at one address, and its import table names
# only KERNEL32.dll and the C runtime msvcrt.dll.
set -euo pipefail
objdump=$1
dll=$2
shift 2
tables=$("$objdump" -p "$dll")

exported=$(printf '%s\n' "$tables" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
    awk '/^\t\[/ {print $NF}' | sort)
expected=$(printf '%s\n' "$@" | sort)
addresses=$(printf '%s\n' "$tables" | sed -n '/^Export Address Table -- Ordinal Base/,/^$/p' |
    awk '/Export RVA/ {print $(NF-2)}' | sort -u)
imports=$(printf '%s\n' "$tables" | awk '/DLL Name:/ {print $NF}' | sort)

status=0
if [ "$exported" != "$expected" ]; then
    echo "FAIL: $dll exports:"; echo "$exported"; echo "expected:"; echo "$expected"
    status=1
fi
if [ "$(printf '%s\n' "$addresses" | wc -l)" -ne 1 ] || [ -z "$addresses" ]; then
    echo "FAIL: $dll exports its names at more than one address:"; echo "$addresses"
    status=1
fi
if [ "$imports" != "$(printf '%s\n' KERNEL32.dll msvcrt.dll)" ]; then
    echo "FAIL: $dll imports from:"; echo "$imports"; echo "expected only KERNEL32.dll and msvcrt.dll"
    status=1
fi
[ $status -eq 0 ] && echo "ok: $dll exports $(echo $expected) at RVA $addresses; imports $(echo $imports)"
exit $status
