#!/bin/sh
# A session's programs and TMPDIR (scripts/wine-session.sh): they run
# without it (Debian 13's Wine crashes wherever it is set), so that a user's
# TMPDIR neither stops a session nor gets anything of it; the folder that
# Debian's Wine server makes in /tmp for the session (named in the prefix's
# file wineserver, which may be gone by then) is gone once the session has
# ended; and the user's home gets nothing (no menu or file-type folders of
# Wine's). Runs in the Wine session of the tests, on a build folder beside
# its prefix with a copy of that prefix.
#   session_tmpdir_test.sh SOURCE_DIR
set -u
if [ $# -ne 1 ]; then
    echo "usage: session_tmpdir_test.sh SOURCE_DIR" >&2
    exit 2
fi
session="$1/scripts/wine-session.sh"
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "FAIL: no Wine prefix to copy: run this inside a Wine session" >&2
    exit 1
fi
. "$1/scripts/processes.sh"
. "$1/tests/scripts/scratch.sh"
scratch_folder session-test "$(dirname "$WINEPREFIX")"
mkdir -p "$scratch/user-tmp" "$scratch/user-home" "$scratch/b"
cp -al "$WINEPREFIX" "$scratch/b/wineprefix"
# The command takes the server folder's name out of the prefix (as a test
# that removes its session's folder while the session ends does): the
# session still knows it.
out=$(TMPDIR="$scratch/user-tmp" HOME="$scratch/user-home" sh "$session" "$scratch/b" sh -c '
    if [ -n "${TMPDIR+set}" ]; then echo "TMPDIR is set: $TMPDIR"; exit 3; fi
    wine cmd /c echo ran
    if [ -f "$WINEPREFIX/wineserver" ]; then mv "$WINEPREFIX/wineserver" "$1/named"; fi' sh "$scratch" 2>&1)
ran=$?
[ "$ran" -eq 0 ] || fail "the session ended with status $ran: $out"
case "$out" in *ran*) ;; *) fail "the session's Wine program did not run: $out" ;; esac
left=$(ls -A "$scratch/user-tmp")
[ -z "$left" ] || fail "the session left in the user's TMPDIR: $left"
left=$(cd "$scratch/user-home" && find . -mindepth 1 | sort | tr '\n' ' ')
[ -z "$left" ] || fail "the session left in the user's home: $left"
if [ -f "$scratch/named" ]; then
    server_folder=$(cat "$scratch/named")
    [ "$server_folder" != "$(cat "$WINEPREFIX/wineserver" 2>/dev/null)" ] ||
        fail "the session's Wine server used the folder of the prefix it was copied from"
    [ ! -e "/tmp/$server_folder" ] || fail "the Wine server's folder /tmp/$server_folder is still there"
fi
exit "$status"
