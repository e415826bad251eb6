#!/bin/sh
# The temporary folder of a session's programs (scripts/wine-session.sh):
# one of the session's own in the build folder, so that neither Wine's
# server folder (wine-XXXXXX) nor a test's scratch folder stays in the
# user's TMPDIR; what a killed session left there is gone when the next one
# runs, and the folder itself once that one has ended. Runs in the Wine
# session of the tests, on a build folder beside its prefix with a copy of
# that prefix.
#   session_tmp_test.sh SOURCE_DIR
set -u
if [ $# -ne 1 ]; then
    echo "usage: session_tmp_test.sh SOURCE_DIR" >&2
    exit 2
fi
session="$1/scripts/wine-session.sh"
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "FAIL: no Wine prefix to copy: run this inside a Wine session" >&2
    exit 1
fi
scratch=$(mktemp -d "$(dirname "$WINEPREFIX")/session-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
status=0
fail() {
    printf 'FAIL: %s\n' "$*" >&2
    status=1
}
mkdir -p "$scratch/user-tmp" "$scratch/b/.session-tmp"
cp -al "$WINEPREFIX" "$scratch/b/wineprefix"
: >"$scratch/b/.session-tmp/left-by-a-killed-session"
out=$(TMPDIR="$scratch/user-tmp" sh "$session" "$scratch/b" sh -c '
    if [ -e "$TMPDIR/left-by-a-killed-session" ]; then echo "what a killed session left is there"; exit 3; fi
    mkdir "$TMPDIR/tarvimotor-scratch.test" && wine cmd /c echo ran' 2>&1)
ran=$?
[ "$ran" -eq 0 ] || fail "the session ended with status $ran: $out"
case "$out" in *ran*) ;; *) fail "the session's Wine program did not run: $out" ;; esac
left=$(ls -A "$scratch/user-tmp")
[ -z "$left" ] || fail "the session left in the user's TMPDIR: $left"
[ ! -e "$scratch/b/.session-tmp" ] || fail "the session's own temporary folder is still there: $(ls -A "$scratch/b/.session-tmp")"
exit "$status"
