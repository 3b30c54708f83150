#!/usr/bin/env bash
# check_exports.sh LIBRARY NAME: the shared library's dynamic symbol table
# defines exactly the one routine NAME.
set -euo pipefail
library=$1
expected=$2
defined=$(nm -D --defined-only "$library" | awk '{print $NF}' | sort)
if [ "$defined" != "$expected" ]; then
    echo "FAIL: $library defines:"; echo "$defined"; echo "expected only $expected"
    exit 1
fi
echo "ok: $library exports only $expected"
