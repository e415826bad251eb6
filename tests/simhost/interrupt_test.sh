#!/bin/sh
# Ctrl-C ends a typed-in session as its end does: with On_Exit, so the
# plug-in saves its settings, and without a word of X or Wine.
#   interrupt_test.sh BUILD_DIR
set -u
build=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/tarvimotor-interrupt.XXXXXX")
trap 'exec 4>&-; rm -rf "$scratch"' EXIT
mkfifo "$scratch/in"
work=$(winepath -w "$scratch/work" 2>/dev/null)
wine "$build/simhost.exe" ${TARVIMOTOR_DLL:+--plugin "$TARVIMOTOR_DLL"} --workdir "$work" - \
    <"$scratch/in" >"$scratch/out" 2>"$scratch/err" &
simhost=$!
exec 4>"$scratch/in"
echo "zap Alpha One" >&4
tries=0
until grep -q 'channel "Alpha One"' "$scratch/out" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        cat "$scratch/out" "$scratch/err" >&2
        echo "FAIL: the session did not take the first line" >&2
        kill "$simhost" 2>/dev/null
        exit 1
    fi
    sleep 0.1
done
kill -INT "$simhost"
tries=0
while kill -0 "$simhost" 2>/dev/null; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ]; then
        echo "FAIL: Ctrl-C did not end the session" >&2
        kill -9 "$simhost"
        exit 1
    fi
    sleep 0.1
done
wait "$simhost"
fail=""
grep -q "interrupted: the session ends" "$scratch/out" || fail="$fail; it did not say it was interrupted"
grep -q "On_Exit" "$scratch/out" || fail="$fail; the plug-in got no On_Exit"
[ -f "$scratch/work/Tarvimotor.ini" ] || fail="$fail; no settings file was written"
if grep -qi "X connection\|wine" "$scratch/err"; then fail="$fail; it printed: $(cat "$scratch/err")"; fi
if [ -n "$fail" ]; then
    cat "$scratch/out" >&2
    echo "FAIL${fail}" >&2
    exit 1
fi
echo "PASS: Ctrl-C ended the session with On_Exit"
