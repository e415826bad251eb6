#!/bin/sh
# The Wine session of a build folder (scripts/wine-session.sh), and make test,
# which runs in one: a session that was killed is cleaned up by the next
# one, two sessions started at one instant never both run, INT, TERM and
# HUP end everything a session or make test started within seconds, with
# the signal's status, no process of a session's prefix outlives it, and a
# session ends nothing that is not its own: not what took the ids a killed
# session's record names, nor the session of the folder a copy was made of.
# Each case uses build folders of its own in a scratch folder, with a copy
# of the Wine prefix of the session it runs in.
#   wine_session_test.sh CASE SOURCE_DIR [BUILD_DIR]
#   CASE: stale-lock | same-instant | signals | make-test-signals |
#         no-leftovers | many-no-leftovers (need BUILD_DIR) | stale-stand-ins |
#         copied-checkout
set -u
if [ $# -lt 2 ] || [ $# -gt 3 ]; then
    echo "usage: wine_session_test.sh CASE SOURCE_DIR [BUILD_DIR]" >&2
    exit 2
fi
case=$1
source=$2
build=${3:-}
session="$source/scripts/wine-session.sh"
. "$source/scripts/processes.sh"
. "$source/tests/scripts/waits.sh"
. "$source/tests/scripts/scratch.sh"
if [ -z "${WINEPREFIX:-}" ] || [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "FAIL: no Wine prefix to copy: run this inside a Wine session" >&2
    exit 1
fi
# Beside the prefix, so that its copy can be made of hard links.
scratch=$(mktemp -d "$(dirname "$WINEPREFIX")/session-test.XXXXXX") || exit 1

# Processes of the sessions of this test: all have the prefix of one of its
# build folders in their environment (also one whose first thread has ended
# while another runs on). One line each: id, start, command.
left() {
    environs_matching -zF "WINEPREFIX=$scratch/"
    for left_pid in $matched_environs; do
        left_pid=${left_pid#/proc/}
        left_pid=${left_pid%%/*}
        left_started=$(start_time "$left_pid")
        left_command=$(tr '\0' ' ' <"/proc/$left_pid/cmdline" 2>/dev/null)
        # One that ended while it was looked at (gone, or a zombie by now)
        # has not been left.
        if still_running "$left_pid" "$left_started"; then
            echo "$left_pid $left_started $left_command"
        fi
    done
}
cleanup() {
    left | while read -r pid started _; do signal_process KILL "$pid" "$started"; done
    remove_scratch
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP
status=0
fail() {
    echo "FAIL: $*" >&2
    status=1
}
# A build folder for sessions, with a ready Wine prefix.
folder() {
    mkdir -p "$scratch/$1"
    cp -al "$WINEPREFIX" "$scratch/$1/wineprefix" 2>/dev/null || cp -a "$WINEPREFIX" "$scratch/$1/wineprefix"
}
nothing_left() {
    running=$(left)
    if [ -n "$running" ]; then
        fail "$1; still running: $running"
    fi
}
# The id and start of what line KEY of the session record in folder $1
# names ("xvfb", "group").
named() {
    sed -n "s/^$2 \([0-9]* [0-9]*\)\$/\1/p" "$1/.wine-session.lock" | head -n 1
}
# Starts a session on folder $1 running "sleep 300" and waits until it runs
# its command: its process is $long, started at $long_started.
long_session() {
    $default_int sh "$session" "$1" sleep 300 >"$1.log" 2>&1 &
    long=$!
    long_started=$(start_time "$long")
    if ! wait_for_line "$1/.wine-session.lock" 300 group; then
        cat "$1.log" >&2
        echo "FAIL: the session on $1 did not start its command" >&2
        exit 1
    fi
}
# The processes of group $1, as "PID:START ...".
members() {
    for p in /proc/[0-9]*; do
        read_stat "${p#/proc/}" && [ "$proc_pgrp" = "$1" ] && printf ' %s:%s' "${p#/proc/}" "$proc_started"
    done
}

# A command typed at a terminal starts with the default action for SIGINT;
# one that this shell starts in the background would ignore it (and so the
# sessions this test starts in the background get the default too, so that
# Ctrl-C ends them: $default_int, of processes.sh).
terminal=$default_int

case "$case" in
stale-lock)
    # A session killed at once (as by SIGKILL) leaves its Xvfb, its Wine
    # server and its command running; the next session ends them and runs.
    folder b
    $default_int sh "$session" "$scratch/b" sleep 300 >"$scratch/first.log" 2>&1 &
    first=$!
    if ! wait_for_line "$scratch/b/.wine-session.lock" 300 group; then
        cat "$scratch/first.log" >&2
        echo "FAIL: the first session did not start its command" >&2
        exit 1
    fi
    record=$(cat "$scratch/b/.wine-session.lock")
    # A test of the killed session left its scratch folder.
    mkdir "$scratch/b/test-scratch/tarvimotor-left.1" || fail "the session made no scratch folder for its tests"
    # And a test program's scratch folder in the prefix's temporary folder,
    # beside the simulator's working folder, which stays.
    # (users/NAME/Temp up to Wine 8, users/NAME/AppData/Local/Temp since.)
    temp=""
    for candidate in "$scratch/b/wineprefix/drive_c/users"/*/Temp "$scratch/b/wineprefix/drive_c/users"/*/AppData/Local/Temp; do
        if [ -d "$candidate" ]; then temp=$candidate; fi
    done
    if [ -z "$temp" ]; then
        fail "no temporary folder in the prefix $scratch/b/wineprefix"
        temp="$scratch/no-temp"
    fi
    mkdir -p "$temp/tarvimotor-4242-1/inner" "$temp/tarvimotor-simhost" && : >"$temp/tarvimotor-simhost/Tarvimotor.ini"
    kill -KILL "$first"
    wait "$first" 2>/dev/null
    xvfb=$(echo "$record" | sed -n 's/^xvfb \([0-9]*\) .*/\1/p')
    xvfb_started=$(echo "$record" | sed -n 's/^xvfb [0-9]* \([0-9]*\)$/\1/p')
    group=$(echo "$record" | sed -n 's/^group \([0-9]*\) .*/\1/p')
    kill -0 "$xvfb" 2>/dev/null || fail "the killed session's Xvfb was not left running: nothing to show"
    left | grep -q wineserver ||
        fail "the killed session's Wine server was not left running: nothing to show"
    # Its server's folder in /tmp (where Debian's Wine names one in the
    # prefix's file wineserver).
    server_folder=$(cat "$scratch/b/wineprefix/wineserver" 2>/dev/null)
    out=$(sh "$session" "$scratch/b" wine cmd /c echo second 2>&1)
    second=$?
    [ "$second" -eq 0 ] || fail "the next session ended with status $second: $out"
    case "$out" in *second*) ;; *) fail "the next session's command did not run: $out" ;; esac
    # (Ended, they may be left to their new parent to reap for a moment.)
    ! still_running "$xvfb" "$xvfb_started" || fail "the killed session's Xvfb (process $xvfb) still runs"
    for m in $(members "$group"); do
        ! still_running "${m%:*}" "${m#*:}" || fail "the killed session's command (group $group) still runs"
    done
    [ ! -e "$scratch/b/test-scratch/tarvimotor-left.1" ] || fail "the scratch folder a test of the killed session left is still there"
    [ ! -e "$temp/tarvimotor-4242-1" ] || fail "the scratch folder a test program of the killed session left in the prefix is still there"
    [ -f "$temp/tarvimotor-simhost/Tarvimotor.ini" ] || fail "the simulator's working folder in the prefix was removed"
    if [ -n "$server_folder" ]; then
        [ ! -e "/tmp/$server_folder" ] || fail "the folder /tmp/$server_folder of the killed session's Wine server is still there"
    fi
    nothing_left "after the next session"
    [ ! -s "$scratch/b/.wine-session.lock" ] || fail "the lock still holds a session: $(cat "$scratch/b/.wine-session.lock")"
    [ "$status" -eq 0 ] && echo "PASS: the next session ended the killed one's Xvfb, Wine server and command, and ran"
    ;;
same-instant)
    # Two sessions on one folder let go at one instant, three times: each
    # time one runs and the other refuses with status 3 at once.
    folder b
    for round in 1 2 3; do
        for who in a b; do
            $default_int sh -c 'while [ ! -e "$1" ]; do :; done; shift; exec "$@"' sh "$scratch/go$round" \
                sh "$session" "$scratch/b" wine cmd /c echo ran >"$scratch/$who.log" 2>&1 &
            eval "pid_$who=\$!"
        done
        sleep 0.3
        : >"$scratch/go$round"
        wait "$pid_a"; status_a=$?
        wait "$pid_b"; status_b=$?
        case "$status_a $status_b" in
            "0 3"|"3 0") ;;
            *) fail "round $round: the sessions ended with $status_a and $status_b, not one 0 and one 3:" \
                    "$(cat "$scratch/a.log" "$scratch/b.log")" ;;
        esac
        if [ "$(cat "$scratch/a.log" "$scratch/b.log" | grep -c '^ran')" -ne 1 ]; then
            fail "round $round: not exactly one command ran: $(cat "$scratch/a.log" "$scratch/b.log")"
        fi
        grep -q "Another Wine session" "$scratch/a.log" "$scratch/b.log" || fail "round $round: the refusal says nothing"
    done
    nothing_left "after the sessions"
    [ "$status" -eq 0 ] && echo "PASS: of two sessions started at one instant, one ran and one refused, three times"
    ;;
signals)
    # A session running ctest, whose tests are a Wine program, a program
    # that ignores SIGINT, and a shell that leaves a process in the
    # background: INT sent to the session's process group (Ctrl-C at a
    # terminal), TERM and HUP sent to the script each end all of it within
    # seconds, and the script ends with the signal's status. One session for
    # each signal, side by side.
    # (hears: which signal reached a test, through ctest; late: a test that
    # ctest starts only when another has ended, which it must not do once it
    # got the signal.)
    for signal in INT TERM HUP; do
        mkdir "$scratch/tests-$signal"
        cat >"$scratch/tests-$signal/CTestTestfile.cmake" <<'TESTS'
add_test(wine "wine" "cmd" "/c" "ping -n 300 127.0.0.1 >nul")
add_test(deaf "sh" "-c" "trap '' INT; sleep 300")
add_test(leaves "sh" "-c" "sleep 300 & wait")
add_test(hears "sh" "-c" "for s in INT TERM HUP; do trap \"echo $s >heard; exit 1\" $s; done; sleep 300 & wait")
add_test(waits "sleep" "300")
add_test(late "sh" "-c" "echo started >late; sleep 300")
TESTS
        folder "$signal"
        setsid $terminal sh "$session" "$scratch/$signal" ctest --test-dir "$scratch/tests-$signal" -j 5 >"$scratch/$signal.log" 2>&1 &
        eval "pid_$signal=\$!"
    done
    for signal in INT TERM HUP; do
        if ! wait_for_line "$scratch/$signal/.wine-session.lock" 300 group; then
            fail "$signal: the session did not start ctest: $(cat "$scratch/$signal.log")"
        fi
    done
    sleep 2 # the tests start
    for signal in INT TERM HUP; do
        eval "pid=\$pid_$signal"
        if [ "$signal" = INT ]; then kill -INT -"$pid"; else kill -"$signal" "$pid"; fi
    done
    for signal in INT TERM HUP; do
        eval "pid=\$pid_$signal"
        tenths=$(wait_end "$pid" 150)
        wait "$pid"
        got=$?
        case $signal in INT) want=130 ;; TERM) want=143 ;; HUP) want=129 ;; esac
        [ "$got" -eq "$want" ] || fail "$signal: the session ended with status $got, not $want: $(cat "$scratch/$signal.log")"
        [ "$tenths" -le 100 ] || fail "$signal: the session took $tenths tenths of a second to end"
        heard=$(cat "$scratch/tests-$signal/heard" 2>/dev/null)
        [ "$heard" = "$signal" ] || fail "$signal: a test under ctest heard ${heard:-no signal}"
        [ ! -f "$scratch/tests-$signal/late" ] || fail "$signal: ctest went on and started another test"
        echo "$signal: the session ended with status $got within $tenths tenths of a second of the last signal"
    done
    nothing_left "the sessions have ended"
    [ "$status" -eq 0 ] && echo "PASS: INT, TERM and HUP ended the session and all it started"
    ;;
make-test-signals)
    # make test on build folders of its own, interrupted while it builds:
    # Ctrl-C (INT to make's process group) and TERM to make end it within
    # seconds, with nothing of it left.
    unset MAKEFLAGS MAKELEVEL MFLAGS
    for signal in INT TERM; do
        setsid $terminal make -C "$source" test BUILD="$scratch/$signal" LLVM_BUILD="$scratch/$signal-llvm" \
            >"$scratch/$signal.log" 2>&1 &
        pid=$!
        if ! wait_for_line "$scratch/$signal/.wine-session.lock" 600 group; then
            fail "$signal: make test took no lock: $(cat "$scratch/$signal.log")"
            break
        fi
        sleep 2 # the build runs
        if [ "$signal" = INT ]; then kill -INT -"$pid"; else kill -TERM "$pid"; fi
        tenths=$(wait_end "$pid" 150)
        wait "$pid"
        got=$?
        [ "$got" -ne 0 ] || fail "$signal: make test ended with status 0"
        [ "$tenths" -le 100 ] || fail "$signal: make test took $tenths tenths of a second to end"
        ! kill -0 -"$pid" 2>/dev/null || fail "$signal: processes of make's group still run"
        nothing_left "$signal: make test has ended"
        echo "$signal: make test ended after $tenths tenths of a second with status $got"
    done
    [ "$status" -eq 0 ] && echo "PASS: Ctrl-C and TERM ended make test and all it started"
    ;;
no-leftovers | many-no-leftovers)
    # Short sessions on fresh prefixes side by side, each with the desktop
    # keeper of the build: ten, one of which leaves a late service, or
    # twenty. Once they have ended, no process of any of their prefixes
    # runs, also a little later (Wine starts services with a double fork and
    # in sessions of their own, and a late one may bring up a new Wine
    # server).
    if [ -z "$build" ] || [ ! -f "$build/keep_desktop.exe" ]; then
        echo "FAIL: no keep_desktop.exe in the build folder '$build'" >&2
        exit 1
    fi
    if [ "$case" = no-leftovers ]; then sides=10; else sides=20; fi
    pids=""
    side=0
    while [ "$side" -lt "$sides" ]; do
        side=$((side + 1))
        # Half of them run no Wine program of their own. One of those
        # leaves a process of its prefix that the Wine server knows
        # nothing of, started by a double fork in a session of its own
        # (as Wine starts its services), which no group kill reaches:
        # only the session's own look for its prefix can end it.
        if [ "$case-$side" = no-leftovers-1 ]; then
            # (It writes its id once it is out of the command's group.)
            set -- sh -c 'setsid sh -c "echo \$\$ >\"\$1\"; exec sleep 300" sh "$1" </dev/null >/dev/null 2>&1 &
                while [ ! -s "$1" ]; do sleep 0.05; done' sh "$scratch/service"
        elif [ $((side % 2)) -eq 1 ]; then
            set -- true
        else
            set -- wine cmd /c echo ran
        fi
        folder "s$side"
        $default_int sh "$session" --keep-desktop "$build/keep_desktop.exe" "$scratch/s$side" "$@" \
            >"$scratch/s$side.log" 2>&1 &
        pids="$pids $!:$(start_time $!)"
    done
    side=0
    for pid in $pids; do
        side=$((side + 1))
        if [ "$(wait_end "${pid%:*}" 600)" -gt 600 ]; then
            fail "session $side did not end within a minute"
            signal_process KILL "${pid%:*}" "${pid#*:}"
        fi
        wait "${pid%:*}" || fail "session $side ended with status $?: $(cat "$scratch/s$side.log")"
    done
    if [ "$case" = no-leftovers ]; then
        [ -s "$scratch/service" ] || fail "the stand-in for a Wine service did not start: nothing to show"
    fi
    nothing_left "the $sides sessions have ended"
    sleep 3
    nothing_left "three seconds after the $sides sessions"
    [ "$status" -eq 0 ] && echo "PASS: $sides short sessions on fresh prefixes left no process of their prefixes"
    ;;
stale-stand-ins)
    # The record of a killed session names its Xvfb and its command's group.
    # Where other processes have those numbers now (one at the Xvfb's id, a
    # group whose leader has gone and whose members are not of the session's
    # prefix), the next session leaves them running; what the killed
    # session's prefix still runs (here a process in a session of its own,
    # as Wine starts its services) it ends.
    folder k
    long_session "$scratch/k"
    kill -KILL "$long"
    wait "$long" 2>/dev/null
    # What the killed session left is ended here, so that its ids are free.
    set -- $(named "$scratch/k" xvfb) $(named "$scratch/k" group)
    signal_process KILL "$1" "$2"
    same_process "$3" "$4" && kill -KILL -"$3"
    WINEPREFIX="$scratch/k/wineprefix" wineserver -k >/dev/null 2>&1
    WINEPREFIX="$scratch/k/wineprefix" wineserver -w >/dev/null 2>&1
    # The stand-ins, in the killed session's record.
    sleep 300 &
    at_xvfb=$!
    at_xvfb_started=$(start_time "$at_xvfb")
    WINEPREFIX="$scratch/elsewhere" setsid sh -c 'sleep 300 & sleep 300 & echo $$ >"$1"' sh "$scratch/group" &
    wait_for_line "$scratch/group" 50 "[0-9]" || fail "the stand-in group did not start"
    stand_in_group=$(cat "$scratch/group")
    sleep 0.5
    members_started=$(members "$stand_in_group")
    [ -n "$members_started" ] && [ ! -d "/proc/$stand_in_group" ] ||
        fail "the stand-in group is not one without its leader:$members_started"
    # Written over in place: the record holds its lock file's identity (a
    # copy's record is not acted on), which a new file (sed -i) would change.
    record=$(sed -e "s/^xvfb [0-9]* /xvfb $at_xvfb /" -e "s/^group [0-9]* /group $stand_in_group /" \
        "$scratch/k/.wine-session.lock")
    printf '%s\n' "$record" >"$scratch/k/.wine-session.lock"
    WINEPREFIX="$scratch/k/wineprefix" setsid sleep 300 &
    own=$!
    own_started=$(start_time "$own")
    # Started clock ticks before the next session, so that only the record
    # can make that session end it, not its own end (which ends what of the
    # prefix started while it ran).
    sleep 0.2
    out=$(sh "$session" "$scratch/k" wine cmd /c echo next 2>&1)
    next=$?
    [ "$next" -eq 0 ] || fail "the next session ended with status $next: $out"
    case "$out" in *next*) ;; *) fail "the next session's command did not run: $out" ;; esac
    still_running "$at_xvfb" "$at_xvfb_started" || fail "the process at the id of the killed session's Xvfb was ended"
    for m in $members_started; do
        still_running "${m%:*}" "${m#*:}" || fail "process ${m%:*} of the group with the killed session's group number was ended"
    done
    ! still_running "$own" "$own_started" || fail "a process of the killed session's prefix (process $own) still runs"
    signal_process KILL "$at_xvfb" "$at_xvfb_started"
    for m in $members_started; do signal_process KILL "${m%:*}" "${m#*:}"; done
    nothing_left "after the next session"
    [ "$status" -eq 0 ] && echo "PASS: the next session ended the killed one's own leftovers and spared what took its ids"
    ;;
copied-checkout)
    # A copy of a build folder whose session runs (cp -a of a checkout)
    # holds that session's record in a lock that is free: a session in the
    # copy runs and leaves the original's Xvfb, Wine server and command alone.
    folder original
    long_session "$scratch/original"
    set -- $(named "$scratch/original" xvfb) $(named "$scratch/original" group)
    [ $# -eq 4 ] || fail "the original session's record names no Xvfb and command: $(cat "$scratch/original/.wine-session.lock")"
    folder copy
    cp -a "$scratch/original/.wine-session.lock" "$scratch/copy/"
    out=$(sh "$session" "$scratch/copy" wine cmd /c echo copy 2>&1)
    copied=$?
    [ "$copied" -eq 0 ] || fail "the session in the copy ended with status $copied: $out"
    case "$out" in *copy*) ;; *) fail "the session in the copy did not run its command: $out" ;; esac
    still_running "$1" "$2" || fail "the original session's Xvfb (process $1) was ended"
    still_running "$3" "$4" || fail "the original session's command (process $3) was ended"
    find_prefix_processes "$scratch/original/wineprefix" 0
    servers=$(for p in $prefix_processes; do tr '\0' ' ' <"/proc/${p%:*}/cmdline"; echo; done | grep -c wineserver)
    [ "$servers" -ge 1 ] || fail "the original session's Wine server was ended"
    still_running "$long" "$long_started" || fail "the original session has ended"
    kill -TERM "$long"
    wait "$long"
    nothing_left "after the original session"
    [ "$status" -eq 0 ] && echo "PASS: a session in a copy of a folder left the original's session running"
    ;;
*)
    echo "wine_session_test.sh: unknown case $case" >&2
    exit 2
    ;;
esac
exit "$status"
