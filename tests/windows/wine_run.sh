#!/usr/bin/env bash
# wine_run.sh PROGRAM ARGS...: runs a Windows program under Wine for the
# Windows tests, with the program's output, exit status and standard input
# as plain `wine` gives them.
#
# Now and then Wine does not start a process at all: its launcher prints
# "Application could not be started, or no application associated with
# the specified file." and "ShellExecuteEx failed: ..." (on standard
# output) and exits with 1; the program never ran (seen in about one of twenty runs of the Windows
# legs, always in a freshly made prefix).  Only such a launch is tried
# again, at most three times, and each retry is named on standard error;
# whatever the program itself prints or returns is passed on unchanged.
# Standard input, when it is a file or a pipe, is kept for the retries.
set -uo pipefail
[ $# -ge 1 ] || { echo "usage: $0 PROGRAM ARGS..." >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

input=/dev/null
if [ -p /dev/stdin ] || [ -f /dev/stdin ]; then
    cat > "$work/stdin"
    input=$work/stdin
fi

# launch_failed STATUS: whether Wine's launcher, not the program, wrote
# the output: a failure whose output begins with the launcher's message.
launch_failed() {
    local stream
    [ "$1" -ne 0 ] || return 1
    for stream in "$work/stdout" "$work/stderr"; do
        head -n 1 "$stream" | grep -q "^Application could not be started" && return 0
    done
    return 1
}

attempts=3
for attempt in $(seq 1 $attempts); do
    wine "$@" < "$input" > "$work/stdout" 2> "$work/stderr"
    status=$?
    if ! launch_failed $status || [ "$attempt" = $attempts ]; then
        break
    fi
    echo "wine_run.sh: Wine did not start $1 (launch $attempt of $attempts); trying again" >&2
    sleep 1
done
cat "$work/stdout"
cat "$work/stderr" >&2
exit $status
