#!/bin/sh
# A second Wine session on a build folder that a session uses (the one these
# tests run in) refuses at once with a sentence, and leaves the first alone.
#   second_session_test.sh BUILD_DIR SOURCE_DIR
set -u
build=$1
source=$2
err=$(sh "$source/scripts/wine-session.sh" "$build" wine cmd /c echo second 2>&1 >/dev/null)
status=$?
if [ "$status" -ne 3 ]; then
    echo "FAIL: the second session ended with status $status, not 3 (refused): $err" >&2
    exit 1
fi
case "$err" in
    *"Another Wine session"*"is using"*) ;;
    *) echo "FAIL: the refusal does not say why: $err" >&2; exit 1 ;;
esac
alive=$(wine cmd /c echo alive 2>/dev/null | tr -d '\r')
if [ "$alive" != alive ]; then
    echo "FAIL: the first session's Wine server is gone after the refusal" >&2
    exit 1
fi
echo "PASS: $err"
