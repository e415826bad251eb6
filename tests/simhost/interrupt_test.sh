#!/bin/sh
# Ctrl-C ends a session at once, wherever it waits (at the prompt of a
# typed-in session, in a long "pause", in the --delay before a dialog step),
# as its end does: with On_Exit within 2 seconds, so the plug-in saves its
# settings, and without a word of X or Wine. The 2 seconds are those of a
# quiet machine: a busy one is given as much more as it takes here, in this
# run, from the end of a session's input to its On_Exit (three times that).
# The cases run in a Wine session of their own, on a display of their own
# (the simulator's window takes none of the tests' displays): a build
# folder beside the prefix of the session the test is started in, whose
# files its prefix shares.
#   interrupt_test.sh BUILD_DIR
set -u
build=$1
here=$(CDPATH='' cd -- "$(dirname -- "$0")" && pwd)
. "$here/../../scripts/processes.sh"
if [ -z "${TARVIMOTOR_INTERRUPT_SESSION:-}" ]; then
    if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/.whole" ]; then
        echo "FAIL: no Wine prefix to share: run this inside a Wine session" >&2
        exit 1
    fi
    # (Named as the session tests' folders are: what a killed run left of
    # it goes with the next session on the build folder.)
    . "$here/../scripts/scratch.sh"
    scratch_folder session-test.interrupt "$(dirname "$WINEPREFIX")"
    TARVIMOTOR_INTERRUPT_SESSION=yes $default_int sh "$here/../../scripts/wine-session.sh" \
        --keep-desktop "$build/keep_desktop.exe" --share-prefix "$WINEPREFIX" "$scratch" sh "$here/interrupt_test.sh" "$@"
    exit
fi
scratch=$(mktemp -d "${TARVIMOTOR_SCRATCH:-${TMPDIR:-/tmp}}/tarvimotor-interrupt.XXXXXX")
# The simulator of the case that runs: its process and start, so that no
# signal goes to another process that got its id once it was reaped.
simhost=""
simhost_started=""
cleanup() {
    exec 4>&- 2>/dev/null
    [ -n "$simhost" ] && signal_process 9 "$simhost" "$simhost_started"
    rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP
failed=0

now_ms() { date +%s%3N; }

# wait_for FILE PATTERN TENTHS: true once FILE holds PATTERN
wait_for() {
    tries=0
    until grep -q "$2" "$1" 2>/dev/null; do
        tries=$((tries + 1))
        [ "$tries" -gt "$3" ] && return 1
        sleep 0.1
    done
}

# A case that failed before Ctrl-C: its simulator goes, whether it still
# runs or not.
drop_simhost() {
    signal_process 9 "$simhost" "$simhost_started"
    wait "$simhost" 2>/dev/null
    simhost=""
    exec 4>&-
}

# one_case NAME READY_PATTERN ARGUMENT...: runs simhost with the arguments
# (input from the fifo $scratch/in), sends Ctrl-C once READY_PATTERN is out.
one_case() {
    name=$1
    ready=$2
    shift 2
    rm -rf "$scratch/work" "$scratch/in" "$scratch/out" "$scratch/err"
    mkfifo "$scratch/in"
    work=$(winepath -w "$scratch/work" 2>/dev/null)
    wine "$build/simhost.exe" ${TARVIMOTOR_DLL:+--plugin "$TARVIMOTOR_DLL"} --workdir "$work" "$@" \
        <"$scratch/in" >"$scratch/out" 2>"$scratch/err" &
    simhost=$!
    simhost_started=$(start_time "$simhost")
    exec 4>"$scratch/in"
    echo "zap Alpha One" >&4
    if ! wait_for "$scratch/out" "$ready" 300; then
        cat "$scratch/out" "$scratch/err" >&2
        echo "FAIL ($name): the session did not get ready" >&2
        failed=1
        drop_simhost
        return
    fi
    sleep 0.3
    if ! still_running "$simhost" "$simhost_started" || grep -q "On_Exit" "$scratch/out"; then
        cat "$scratch/out" >&2
        echo "FAIL ($name): the session ended before Ctrl-C" >&2
        failed=1
        drop_simhost
        return
    fi
    start=$(now_ms)
    if [ "$name" = "at the end of its input" ]; then
        exec 4>&-
    else
        signal_process INT "$simhost" "$simhost_started"
    fi
    wait_for "$scratch/out" "On_Exit" $((limit / 100 + 100))
    took=$(( $(now_ms) - start ))
    tries=0
    while still_running "$simhost" "$simhost_started"; do
        tries=$((tries + 1))
        if [ "$tries" -gt 100 ]; then
            signal_process 9 "$simhost" "$simhost_started"
            break
        fi
        sleep 0.1
    done
    wait "$simhost" 2>/dev/null
    simhost=""
    exec 4>&-
    if [ "$name" = "at the end of its input" ]; then
        if ! grep -q "On_Exit" "$scratch/out"; then
            cat "$scratch/out" "$scratch/err" >&2
            echo "FAIL ($name): the plug-in got no On_Exit" >&2
            failed=1
        fi
        limit=$((2000 + 3 * took))
        echo "At the end of its input, On_Exit came after ${took} ms: Ctrl-C is given ${limit} ms"
        return
    fi
    fail=""
    [ "$took" -le "$limit" ] || fail="$fail; On_Exit came ${took} ms after Ctrl-C (at most ${limit} ms here)"
    grep -q "interrupted: the session ends" "$scratch/out" || fail="$fail; it did not say it was interrupted"
    [ "$(grep -c "writes its settings" "$scratch/out")" -eq 1 ] || fail="$fail; it did not say once that the plug-in writes its settings"
    grep -q "On_Exit" "$scratch/out" || fail="$fail; the plug-in got no On_Exit"
    grep -q "end of the script" "$scratch/out" && fail="$fail; it called Ctrl-C the end of the script"
    [ -f "$scratch/work/Tarvimotor.ini" ] || fail="$fail; no settings file was written"
    if grep -qi "X connection\|wine" "$scratch/err"; then fail="$fail; it printed: $(cat "$scratch/err")"; fi
    if [ -n "$fail" ]; then
        cat "$scratch/out" >&2
        echo "FAIL ($name)${fail}" >&2
        failed=1
    else
        echo "PASS ($name): On_Exit ${took} ms after Ctrl-C (at most ${limit} ms here)"
    fi
}

printf 'open\npause 60\nclose\n' >"$scratch/pause.txt"
printf 'open\ntype Position 3\npress Store\nclose\n' >"$scratch/delay.txt"
# The machine's own speed now: a session that ends as its input does.
limit=2000
one_case "at the end of its input" 'channel "Alpha One"' -
one_case "at the prompt" 'channel "Alpha One"' -
one_case "in a pause of 60 s" 'is open' "$(winepath -w "$scratch/pause.txt" 2>/dev/null)"
one_case "in a --delay of 60 s" 'is open' --delay 60000 "$(winepath -w "$scratch/delay.txt" 2>/dev/null)"
exit $failed
