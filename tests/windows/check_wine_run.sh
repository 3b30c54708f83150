#!/usr/bin/env bash
# check_wine_run.sh: wine_run.sh against a stand-in for wine that fails to
# launch a given number of times: a failed launch is retried with the same
# standard input, a program's own failure is passed on at once, and a
# launch that keeps failing ends with Wine's message and status.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
cat > "$work/bin/wine" <<'STANDIN'
#!/usr/bin/env bash
# Fails to launch while $FAILURES_LEFT (a count in a file) is above zero,
# with the message on standard output as Wine's launcher writes it;
# then runs "program": echoes its input, prints its arguments to stderr
# and exits with the status in its first argument.
left=$(cat "$FAILURES_LEFT")
if [ "$left" -gt 0 ]; then
    echo $((left - 1)) > "$FAILURES_LEFT"
    echo "Application could not be started, or no application associated with the specified file."
    echo "ShellExecuteEx failed: Internal error."
    exit 1
fi
shift
cat
echo "args: $*" >&2
exit "$1"
STANDIN
chmod +x "$work/bin/wine"
export PATH="$work/bin:$PATH" FAILURES_LEFT="$work/left"

# check FAILURES PROGRAM_STATUS EXPECTED_STATUS EXPECTED_STDOUT EXPECTED_RETRIES
check() {
    local failures=$1 program_status=$2 expected_status=$3 expected_out=$4 expected_retries=$5 status=0 retries
    echo "$failures" > "$FAILURES_LEFT"
    printf 'line one\nline two\n' | bash "$here/wine_run.sh" program.exe "$program_status" \
        > "$work/out" 2> "$work/err" || status=$?
    retries=$(grep -c "^wine_run.sh: Wine did not start program.exe" "$work/err" || true)
    if [ "$status" != "$expected_status" ] || [ "$(cat "$work/out")" != "$expected_out" ] ||
        [ "$retries" != "$expected_retries" ]; then
        echo "FAIL: $failures failed launches, program status $program_status: status $status," \
            "stdout '$(cat "$work/out")', $retries retries, stderr: $(cat "$work/err")"
        exit 1
    fi
}
both=$'line one\nline two'
check 0 0 0 "$both" 0
check 2 0 0 "$both" 2   # retried, its input intact
check 0 3 3 "$both" 0   # the program's own failure: passed on, no retry
check 1 3 3 "$both" 1
check 5 0 1 $'Application could not be started, or no application associated with the specified file.\nShellExecuteEx failed: Internal error.' 2
                        # three launches, then Wine's message and status
echo "ok: wine_run.sh retries a failed launch only, with its input kept"
