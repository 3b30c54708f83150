#!/usr/bin/env bash
# wine_fixture.sh start|stop: starts the Wine server and initialises the
# prefix $WINEPREFIX once before the Windows tests, or stops it after them.
#
# The server and the services that wineboot starts outlive this script;
# their output goes to a log in the prefix, so that no test's captured
# output pipe is held open by them.
set -euo pipefail
: "${WINEPREFIX:?WINEPREFIX must name the prefix}"
case ${1:-} in
start)
    mkdir -p "$WINEPREFIX"
    log="$WINEPREFIX/wine-fixture.log"
    wineserver -p </dev/null >>"$log" 2>&1
    wineboot -i </dev/null >>"$log" 2>&1
    echo "wine prefix ready: $WINEPREFIX"
    ;;
stop)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    echo "wine server stopped"
    ;;
*)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
